#include <windows.h>

#include <cstdlib>

#include "base/utf8_path.h"
#include "support/held_file.h"
#include "support/permissions.h"
#include "support/user_folders.h"

// The Windows form of the tests' platform seam (platform_posix.cpp is the POSIX form).
namespace corvane::testing_support {
namespace {

constexpr wchar_t kShellFolders[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
constexpr wchar_t kDocumentsValue[] = L"Personal";

std::wstring Wide(const std::string& utf8) { return PathFromUtf8(utf8).wstring(); }

}  // namespace

ScopedEnvironment::ScopedEnvironment(const char* name, const std::optional<std::string>& value)
    : name_(name) {
  if (const wchar_t* old = ::_wgetenv(Wide(name_).c_str())) old_ = PathToUtf8(old);
  // An empty value removes the variable.
  ::_wputenv_s(Wide(name_).c_str(), value ? Wide(*value).c_str() : L"");
}

ScopedEnvironment::~ScopedEnvironment() {
  ::_wputenv_s(Wide(name_).c_str(), old_ ? Wide(*old_).c_str() : L"");
}

struct ScopedUserFolders::Saved {
  ScopedEnvironment home;
  ScopedEnvironment config;
  HKEY key = nullptr;
  std::optional<std::wstring> documents;  // the registry value as it was
  DWORD type = REG_EXPAND_SZ;
};

ScopedUserFolders::ScopedUserFolders(const UserFolders& folders)
    : saved_(new Saved{ScopedEnvironment("USERPROFILE", PathToUtf8(folders.home)),
                       ScopedEnvironment("APPDATA", PathToUtf8(folders.config))}) {
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kShellFolders, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                    &saved_->key) != ERROR_SUCCESS) {
    saved_->key = nullptr;
    return;
  }
  wchar_t old[2048];
  DWORD size = sizeof(old) - sizeof(wchar_t);
  if (RegQueryValueExW(saved_->key, kDocumentsValue, nullptr, &saved_->type,
                       reinterpret_cast<BYTE*>(old), &size) == ERROR_SUCCESS) {
    old[size / sizeof(wchar_t)] = L'\0';
    saved_->documents = old;
  }
  // A folder that is not there stands for a user without one: the system then names none.
  const std::wstring documents =
      folders.documents ? folders.documents->wstring() : (folders.home / "none").wstring();
  RegSetValueExW(saved_->key, kDocumentsValue, 0, REG_SZ,
                 reinterpret_cast<const BYTE*>(documents.c_str()),
                 static_cast<DWORD>((documents.size() + 1) * sizeof(wchar_t)));
}

ScopedUserFolders::~ScopedUserFolders() {
  if (saved_->key == nullptr) return;
  if (saved_->documents) {
    RegSetValueExW(saved_->key, kDocumentsValue, 0, saved_->type,
                   reinterpret_cast<const BYTE*>(saved_->documents->c_str()),
                   static_cast<DWORD>((saved_->documents->size() + 1) * sizeof(wchar_t)));
  } else {
    RegDeleteValueW(saved_->key, kDocumentsValue);
  }
  RegCloseKey(saved_->key);
}

std::filesystem::path InstalledSettingsFolder(const std::filesystem::path& config) {
  return config / "Corvane";
}

std::vector<std::filesystem::path> InstalledProgramFolders() {
  std::vector<std::filesystem::path> folders;
  // The roots themselves (which wine lets this process write into) and a folder below one, spelt
  // in other letter case: the system compares folder names without regard to case.
  for (const wchar_t* name : {L"ProgramFiles", L"ProgramFiles(x86)"}) {
    const wchar_t* root = ::_wgetenv(name);
    if (root == nullptr) continue;
    folders.emplace_back(root);
    std::wstring lower = (std::filesystem::path(root) / "Corvane").wstring();
    CharLowerBuffW(lower.data(), static_cast<DWORD>(lower.size()));
    folders.emplace_back(lower);
  }
  return folders;
}

bool PermissionBitsApply() { return false; }

HeldFile::HeldFile(const std::filesystem::path& path)
    : handle_(reinterpret_cast<intptr_t>(CreateFileW(
          path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
          FILE_ATTRIBUTE_NORMAL, nullptr))) {}  // INVALID_HANDLE_VALUE is -1

HeldFile::~HeldFile() { Release(); }

bool HeldFile::is_open() const { return handle_.load() != -1; }

void HeldFile::Release() {
  const long long handle = handle_.exchange(-1);
  if (handle != -1) CloseHandle(reinterpret_cast<HANDLE>(static_cast<intptr_t>(handle)));
}

bool HeldFile::RefusesReplacement() { return true; }

}  // namespace corvane::testing_support
