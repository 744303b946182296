#include <windows.h>
// After windows.h, which they need.
#include <knownfolders.h>
#include <shlobj.h>

#include <cstdlib>
#include <cwctype>
#include <string>

#include "settings/settings_file.h"

// The Windows form of the user's folders and of what counts as installed (user_folders_posix.cpp is
// the POSIX form): settings of an installed copy live in %APPDATA%\Corvane, its packages in the
// Documents known folder.
namespace corvane {
namespace {

std::filesystem::path FromEnvironment(const wchar_t* name) {
  const wchar_t* value = ::_wgetenv(name);
  if (value == nullptr || *value == L'\0') return {};
  std::filesystem::path path(value);
  return path.is_absolute() ? path : std::filesystem::path();
}

// The known folder's path; empty when the system has none for this user. Not verified, so a
// folder that was removed still names where the user expects it.
std::filesystem::path KnownFolder(REFKNOWNFOLDERID id) {
  wchar_t* text = nullptr;
  std::filesystem::path path;
  if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &text))) path = text;
  CoTaskMemFree(text);
  return path.is_absolute() ? path : std::filesystem::path();
}

// The folder the variable names, else the known folder: the variable is what the system sets
// for the user, and what a test or a redirected profile changes.
std::filesystem::path FromEnvironmentOr(const wchar_t* name, REFKNOWNFOLDERID id) {
  std::filesystem::path path = FromEnvironment(name);
  return path.empty() ? KnownFolder(id) : path;
}

std::wstring Folded(const std::filesystem::path& path) {
  std::wstring text = path.lexically_normal().wstring();
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  while (!text.empty() && (text.back() == L'\\' || text.back() == L'/')) text.pop_back();
  return text;
}

}  // namespace

// An installed copy lives under Program Files, which holds no user's settings: even where an
// administrator may write there, settings kept beside the program would be shared by every user
// and left behind when the program is removed.
bool IsSystemFolder(const std::filesystem::path& folder) {
  const std::wstring folded = Folded(folder);
  for (const wchar_t* name : {L"ProgramFiles", L"ProgramFiles(x86)", L"ProgramW6432"}) {
    const std::filesystem::path root = FromEnvironment(name);
    if (root.empty()) continue;
    const std::wstring prefix = Folded(root);
    if (folded == prefix || (folded.size() > prefix.size() && folded.starts_with(prefix) &&
                             folded[prefix.size()] == L'\\')) {
      return true;
    }
  }
  return false;
}

std::filesystem::path UserHome() { return FromEnvironmentOr(L"USERPROFILE", FOLDERID_Profile); }

std::filesystem::path UserConfigHome() {
  return FromEnvironmentOr(L"APPDATA", FOLDERID_RoamingAppData);
}

std::optional<std::filesystem::path> UserDocumentsFolder() {
  std::filesystem::path documents = KnownFolder(FOLDERID_Documents);
  if (documents.empty()) return std::nullopt;
  return documents;
}

// Windows' access check does not look at the folder's permissions, so the folder is asked
// directly: a file made there and removed at once.
bool FolderWritable(const std::filesystem::path& folder) {
  if (folder.empty()) return false;
  const std::filesystem::path probe =
      folder / (L".corvane-write-test-" + std::to_wstring(GetCurrentProcessId()));
  HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

std::filesystem::path DefaultHome(const std::filesystem::path& program_dir) {
  if (IsPortableProgramFolder(program_dir)) return program_dir;
  return UserConfigHome() / "Corvane";
}

}  // namespace corvane
