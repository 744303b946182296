#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include "base/files.h"
#include "support/held_file.h"
#include "support/permissions.h"
#include "support/user_folders.h"

// The POSIX form of the tests' platform seam (platform_win.cpp is the Windows form).
namespace corvane::testing_support {

ScopedEnvironment::ScopedEnvironment(const char* name, const std::optional<std::string>& value)
    : name_(name) {
  if (const char* old = ::getenv(name)) old_ = old;
  if (value) {
    ::setenv(name, value->c_str(), 1);
  } else {
    ::unsetenv(name);
  }
}

ScopedEnvironment::~ScopedEnvironment() {
  if (old_) {
    ::setenv(name_.c_str(), old_->c_str(), 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}

struct ScopedUserFolders::Saved {
  ScopedEnvironment home;
  ScopedEnvironment config;
};

ScopedUserFolders::ScopedUserFolders(const UserFolders& folders)
    : saved_(new Saved{ScopedEnvironment("HOME", folders.home.string()),
                       ScopedEnvironment("XDG_CONFIG_HOME", folders.config.string())}) {
  // The documents folder is named in the configuration folder, which belongs to the test; a user
  // without one may have no configuration folder yet either, so it is not made for them.
  const std::filesystem::path user_dirs = folders.config / "user-dirs.dirs";
  if (folders.documents) {
    std::filesystem::create_directories(folders.config);
    ReplaceFileAtomically(user_dirs, "XDG_DOCUMENTS_DIR=\"" + folders.documents->string() + "\"\n");
  } else {
    std::error_code ec;
    std::filesystem::remove(user_dirs, ec);
  }
}

ScopedUserFolders::~ScopedUserFolders() = default;

std::filesystem::path InstalledSettingsFolder(const std::filesystem::path& config) {
  return config / "corvane";
}

std::vector<std::filesystem::path> InstalledProgramFolders() {
  return {"/usr/bin", "/usr/local/bin", "/usr/../usr/bin"};
}

bool PermissionBitsApply() { return ::geteuid() != 0; }

HeldFile::HeldFile(const std::filesystem::path& path)
    : handle_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}

HeldFile::~HeldFile() { Release(); }

bool HeldFile::is_open() const { return handle_.load() >= 0; }

void HeldFile::Release() {
  const long long fd = handle_.exchange(-1);
  if (fd >= 0) ::close(static_cast<int>(fd));
}

bool HeldFile::RefusesReplacement() { return false; }

}  // namespace corvane::testing_support
