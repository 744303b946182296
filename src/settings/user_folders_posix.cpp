#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "base/files.h"
#include "settings/settings_file.h"

// The POSIX form of the user's folders and of what counts as installed (user_folders_win.cpp is the
// Windows form).
namespace corvane {

// An installed copy lives under /usr (the package's /usr/bin, a /usr/local/bin of `cmake
// --install`), which holds no user's settings: even where root may write there, settings kept
// beside the program would be shared by every user and left behind when the package goes.
bool IsSystemFolder(const std::filesystem::path& folder) {
  const std::filesystem::path normal = folder.lexically_normal();
  auto part = normal.begin();
  return normal.is_absolute() && part != normal.end() && ++part != normal.end() && *part == "usr";
}

std::filesystem::path UserHome() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr) {
    return entry->pw_dir;
  }
  return {};
}

std::filesystem::path UserConfigHome() {
  // Relative XDG values are to be ignored.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') {
    return xdg;
  }
  return UserHome() / ".config";
}

std::optional<std::filesystem::path> UserDocumentsFolder() {
  const std::optional<std::string> user_dirs = ReadWholeFile(UserConfigHome() / "user-dirs.dirs");
  if (!user_dirs) return std::nullopt;
  return DocumentsFolder(*user_dirs, UserHome());
}

bool FolderWritable(const std::filesystem::path& folder) {
  return !folder.empty() && ::access(folder.c_str(), W_OK) == 0;
}

std::filesystem::path DefaultHome(const std::filesystem::path& program_dir) {
  if (IsPortableProgramFolder(program_dir)) return program_dir;
  return UserConfigHome() / "corvane";
}

}  // namespace corvane
