#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "base/file_calls.h"
#include "base/files.h"
#include "base/windows_error.h"

// The Windows form of base's file calls (files_posix.cpp is the POSIX form). Files are C runtime
// descriptors opened by their UTF-16 names, so Chinese folder and file names work; the calls the
// runtime has no form for (flush to disk, replace by rename, lock) go to the file's handle.
namespace corvane {
namespace file_calls {
namespace {

bool FailErrno(CallError* error, int err) {
  error->kind = err == EEXIST ? CallError::Kind::kExists : CallError::Kind::kOther;
  error->text = std::strerror(err);
  return false;
}

bool FailSystem(CallError* error, DWORD code) {
  error->kind = code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS ? CallError::Kind::kExists
                : code == ERROR_LOCK_VIOLATION                            ? CallError::Kind::kBusy
                                                                          : CallError::Kind::kOther;
  error->text = WindowsErrorText(code);
  return false;
}

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

int OpenWith(const std::filesystem::path& path, int flags, CallError* error) {
  const int fd = ::_wopen(path.c_str(), flags | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
  if (fd < 0) FailErrno(error, errno);
  return fd;
}

}  // namespace

int CreateNew(const std::filesystem::path& path, CallError* error) {
  return OpenWith(path, _O_WRONLY | _O_CREAT | _O_EXCL, error);
}

int OpenOrCreate(const std::filesystem::path& path, CallError* error) {
  return OpenWith(path, _O_RDWR | _O_CREAT, error);
}

void KeepPermissions(int /*fd*/, const std::filesystem::path& /*replaced*/) {}

bool WriteAll(int fd, std::string_view bytes, CallError* error) {
  while (!bytes.empty()) {
    const unsigned chunk =
        bytes.size() > (1U << 30) ? (1U << 30) : static_cast<unsigned>(bytes.size());
    const int n = ::_write(fd, bytes.data(), chunk);
    if (n < 0) return FailErrno(error, errno);
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool Sync(int fd, CallError* error) {
  return FlushFileBuffers(HandleOf(fd)) || FailSystem(error, GetLastError());
}

bool Close(int fd, CallError* error) { return ::_close(fd) == 0 || FailErrno(error, errno); }

bool RenameReplacing(const std::filesystem::path& from, const std::filesystem::path& to,
                     bool write_through, CallError* error) {
  const DWORD flags = MOVEFILE_REPLACE_EXISTING | (write_through ? MOVEFILE_WRITE_THROUGH : 0);
  return MoveFileExW(from.c_str(), to.c_str(), flags) || FailSystem(error, GetLastError());
}

void Remove(const std::filesystem::path& path) { ::_wunlink(path.c_str()); }

// LockFileEx on the file's first byte: like flock, the lock belongs to the open file.
bool TryLockExclusive(int fd, CallError* error) {
  OVERLAPPED at = {};
  return LockFileEx(HandleOf(fd), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                    &at) ||
         FailSystem(error, GetLastError());
}

unsigned long ProcessNumber() { return GetCurrentProcessId(); }

}  // namespace file_calls

bool MakeFolder(const std::filesystem::path& path, std::string* error) {
  if (CreateDirectoryW(path.c_str(), nullptr)) return true;
  const DWORD err = GetLastError();
  std::error_code ec;
  if (err == ERROR_ALREADY_EXISTS && std::filesystem::is_directory(path, ec)) return true;
  if (error != nullptr) *error = WindowsErrorText(err);
  return false;
}

bool SyncFileData(std::FILE* file, std::string* error) {
  if (std::fflush(file) != 0) {
    if (error != nullptr) *error = std::strerror(errno);
    return false;
  }
  if (!FlushFileBuffers(reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(file))))) {
    if (error != nullptr) *error = WindowsErrorText(GetLastError());
    return false;
  }
  return true;
}

std::FILE* OpenFile(const std::filesystem::path& path, const char* mode) {
  const std::wstring wide_mode(mode, mode + std::strlen(mode));
  return ::_wfopen(path.c_str(), wide_mode.c_str());
}

namespace {

// The text in the ANSI code page, when that code page holds every character of it.
std::optional<std::string> InAnsiCodePage(const std::wstring& text) {
  if (text.empty()) return std::nullopt;
  const int size = static_cast<int>(text.size());
  BOOL lossy = FALSE;
  const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), size, nullptr, 0,
                                    nullptr, &lossy);
  if (n <= 0 || lossy) return std::nullopt;
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), size, out.data(), n, nullptr,
                      &lossy);
  if (lossy) return std::nullopt;
  return out;
}

}  // namespace

std::optional<std::string> PathForCLibraries(const std::filesystem::path& path) {
  if (std::optional<std::string> text = InAnsiCodePage(path.native())) return text;
  // A short name is made of ASCII characters where the volume keeps short names.
  const DWORD size = GetShortPathNameW(path.c_str(), nullptr, 0);
  if (size == 0) return std::nullopt;
  std::wstring short_name(size, L'\0');
  const DWORD length = GetShortPathNameW(path.c_str(), short_name.data(), size);
  if (length == 0 || length >= size) return std::nullopt;
  short_name.resize(length);
  return InAnsiCodePage(short_name);
}

}  // namespace corvane
