#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>

#include "base/file_calls.h"
#include "base/file_error.h"
#include "base/files.h"
#include "base/windows_error.h"

// The Windows form of base's file calls (files_posix.cpp is the POSIX form). Files are opened by
// their UTF-16 names, so Chinese folder and file names work, sharing reading, writing and
// deletion with other programs, and become C runtime descriptors; the calls the runtime has no
// form for (flush to disk, replace by rename, lock) go to the file's handle.
//
// Windows refuses a rename over a file, its deletion or an open while another program holds the
// file in a way that excludes it (wine refuses a rename over any file that is open at all). Those
// refusals are ERROR_SHARING_VIOLATION, or ERROR_ACCESS_DENIED for a file that is neither a folder
// nor read-only; they are waited out, for at most kPatience.
namespace corvane {
namespace file_calls {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr std::chrono::milliseconds kPatience{2000};
constexpr std::chrono::milliseconds kFirstPause{5}, kLongestPause{200};

bool FailErrno(CallError* error, int err) {
  error->kind = err == EEXIST ? CallError::Kind::kExists : CallError::Kind::kOther;
  error->text = ErrnoReason(err);
  return false;
}

bool FailSystem(CallError* error, DWORD code) {
  error->kind = code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS ? CallError::Kind::kExists
                : code == ERROR_LOCK_VIOLATION                            ? CallError::Kind::kBusy
                                                                          : CallError::Kind::kOther;
  error->text = WindowsErrorReason(code);
  return false;
}

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

// Whether a failure of a call on the file may be another program holding it for the moment.
// With denial_too, ERROR_ACCESS_DENIED counts as well when the file is there (or being deleted)
// and is neither a folder nor read-only: those, and a missing file, no wait cures.
bool HeldByAnother(DWORD code, const std::filesystem::path& path, bool denial_too) {
  if (code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION) return true;
  if (code != ERROR_ACCESS_DENIED || !denial_too) return false;
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD why = GetLastError();
    return why != ERROR_FILE_NOT_FOUND && why != ERROR_PATH_NOT_FOUND;
  }
  return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) == 0;
}

// Runs the call (true on success, else the failure in GetLastError) until it succeeds, fails for
// another reason than another program holding `path`, or kPatience has passed. The pauses grow,
// so a short hold costs a few milliseconds and a long one only a few dozen calls.
template <typename Call>
bool Patiently(const std::filesystem::path& path, bool denial_too, Call call) {
  auto pause = kFirstPause;
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (!call()) {
    const DWORD code = GetLastError();
    if (!HeldByAnother(code, path, denial_too) || std::chrono::steady_clock::now() >= deadline) {
      SetLastError(code);
      return false;
    }
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, kLongestPause);
  }
  return true;
}

// Opens the file with the access and disposition (CreateFileW's), sharing everything, as a C
// runtime descriptor with the runtime's flags. -1 on failure.
// With denial_too, ERROR_ACCESS_DENIED is waited out as HeldByAnother says (a file whose removal
// waits for another program's open answers so).
int OpenWith(const std::filesystem::path& path, DWORD access, DWORD disposition, int flags,
             CallError* error, bool denial_too = false) {
  HANDLE handle = INVALID_HANDLE_VALUE;
  const bool opened = Patiently(path, denial_too, [&] {
    handle = CreateFileW(path.c_str(), access, kShareAll, nullptr, disposition,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    return handle != INVALID_HANDLE_VALUE;
  });
  if (!opened) {
    FailSystem(error, GetLastError());
    return -1;
  }
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
  if (fd < 0) {
    const int err = errno;
    CloseHandle(handle);
    FailErrno(error, err);
  }
  return fd;
}

}  // namespace

int CreateNew(const std::filesystem::path& path, CallError* error) {
  return OpenWith(path, GENERIC_WRITE, CREATE_NEW, _O_WRONLY, error);
}

int OpenOrCreate(const std::filesystem::path& path, CallError* error) {
  return OpenWith(path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, _O_RDWR, error,
                  /*denial_too=*/true);
}

int OpenForReading(const std::filesystem::path& path, CallError* error) {
  return OpenWith(path, GENERIC_READ, OPEN_EXISTING, _O_RDONLY, error);
}

long long ReadSome(int fd, char* buffer, size_t size, CallError* error) {
  const unsigned chunk = size > (1U << 30) ? (1U << 30) : static_cast<unsigned>(size);
  const int n = ::_read(fd, buffer, chunk);
  if (n < 0) FailErrno(error, errno);
  return n;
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
  return Patiently(to, /*denial_too=*/true,
                   [&] { return MoveFileExW(from.c_str(), to.c_str(), flags) != 0; }) ||
         FailSystem(error, GetLastError());
}

bool Remove(const std::filesystem::path& path, CallError* error) {
  const bool removed = Patiently(path, /*denial_too=*/true, [&] {
    if (DeleteFileW(path.c_str())) return true;
    const DWORD code = GetLastError();
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
  });
  return removed || FailSystem(error, GetLastError());
}

// LockFileEx on the file's first byte: like flock, the lock belongs to the open file.
bool TryLockExclusive(int fd, CallError* error) {
  OVERLAPPED at = {};
  return LockFileEx(HandleOf(fd), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                    &at) ||
         FailSystem(error, GetLastError());
}

namespace {

// The volume and file index of an open file: what tells one file from another on Windows.
bool FileIdentity(HANDLE handle, BY_HANDLE_FILE_INFORMATION* info) {
  return handle != INVALID_HANDLE_VALUE && GetFileInformationByHandle(handle, info) != 0;
}

}  // namespace

bool IsFileAtPath(int fd, const std::filesystem::path& path) {
  BY_HANDLE_FILE_INFORMATION open_file;
  if (!FileIdentity(HandleOf(fd), &open_file)) return false;
  // Opened only to be asked about, sharing everything; a file whose removal is pending refuses
  // even that, and is no longer the file at the path.
  const HANDLE at_path = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  BY_HANDLE_FILE_INFORMATION named;
  const bool same = FileIdentity(at_path, &named) &&
                    named.dwVolumeSerialNumber == open_file.dwVolumeSerialNumber &&
                    named.nFileIndexHigh == open_file.nFileIndexHigh &&
                    named.nFileIndexLow == open_file.nFileIndexLow;
  if (at_path != INVALID_HANDLE_VALUE) CloseHandle(at_path);
  return same;
}

unsigned long ProcessNumber() { return GetCurrentProcessId(); }

}  // namespace file_calls

bool MakeFolder(const std::filesystem::path& path, std::string* error) {
  if (CreateDirectoryW(path.c_str(), nullptr)) return true;
  const DWORD err = GetLastError();
  std::error_code ec;
  if (err == ERROR_ALREADY_EXISTS && std::filesystem::is_directory(path, ec)) return true;
  if (error != nullptr) *error = WindowsErrorReason(err);
  return false;
}

bool SyncFileData(std::FILE* file, std::string* error) {
  if (std::fflush(file) != 0) {
    if (error != nullptr) *error = ErrnoReason(errno);
    return false;
  }
  if (!FlushFileBuffers(reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(file))))) {
    if (error != nullptr) *error = WindowsErrorReason(GetLastError());
    return false;
  }
  return true;
}

// fopen's modes over the open that shares the file with other programs (_wfopen's does not share
// its deletion, and a scanner's open then keeps the file from being replaced or removed).
std::FILE* OpenFile(const std::filesystem::path& path, const char* mode, std::string* error) {
  const std::string_view text = mode;
  const bool update = text.find('+') != std::string_view::npos;
  DWORD access = update ? GENERIC_READ | GENERIC_WRITE : GENERIC_WRITE;
  DWORD disposition = OPEN_ALWAYS;
  int flags = update ? _O_RDWR : _O_WRONLY;
  switch (text.empty() ? '\0' : text[0]) {
    case 'r':
      access = update ? access : GENERIC_READ;
      disposition = OPEN_EXISTING;
      flags = update ? flags : _O_RDONLY;
      break;
    case 'w':
      disposition = CREATE_ALWAYS;
      break;
    case 'a':
      flags |= _O_APPEND;
      break;
    default:
      if (error != nullptr) *error = ErrnoReason(EINVAL);
      return nullptr;
  }
  file_calls::CallError failure;
  const int fd = file_calls::OpenWith(path, access, disposition, flags, &failure);
  std::FILE* file = fd < 0 ? nullptr : ::_fdopen(fd, mode);
  if (fd >= 0 && file == nullptr) {
    failure.text = ErrnoReason(errno);
    ::_close(fd);
  }
  if (file == nullptr && error != nullptr) *error = failure.text;
  return file;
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
