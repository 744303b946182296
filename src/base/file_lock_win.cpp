#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include "base/file_lock.h"
#include "base/windows_error.h"

// The Windows form of FileLock (file_lock_posix.cpp is the POSIX form): LockFileEx on the file's
// first byte. Like flock, the lock belongs to the open file, so a second open in this process is
// refused as well, and the system drops it when the process ends.
namespace corvane {

std::optional<FileLock> FileLock::TryLock(const std::string& path, Failure* failure,
                                          std::string* reason) {
  const std::filesystem::path name(std::u8string(path.begin(), path.end()));
  const int fd =
      ::_wopen(name.c_str(), _O_RDWR | _O_CREAT | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
  if (fd < 0) {
    *failure = Failure::kFailed;
    *reason = std::strerror(errno);
    return std::nullopt;
  }
  const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  OVERLAPPED at = {};
  if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    const DWORD error = GetLastError();
    ::_close(fd);
    *failure = error == ERROR_LOCK_VIOLATION ? Failure::kBusy : Failure::kFailed;
    *reason = WindowsErrorText(error);
    return std::nullopt;
  }
  return FileLock(fd);
}

FileLock::FileLock(FileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::_close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

FileLock::~FileLock() {
  if (fd_ >= 0) ::_close(fd_);
}

}  // namespace corvane
