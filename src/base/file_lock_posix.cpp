/*
 * Holds the lock through a single open descriptor, with -1 meaning none; whichever object owns the
 * descriptor last closes it and so frees the lock.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "base/file_lock.h"

namespace corvane {

std::optional<FileLock> FileLock::TryLock(const std::string& path, Failure* failure,
                                          std::string* reason) {
  // O_CLOEXEC matters for the lock: a program started with exec would otherwise inherit the open
  // file and could keep it locked after this object is gone.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    *failure = Failure::kFailed;
    *reason = std::strerror(errno);
    return std::nullopt;
  }
  // flock locks belong to the open file: a second open in this process is refused as well.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved before close, which may change errno.
    const int error = errno;
    ::close(fd);
    *failure = error == EWOULDBLOCK ? Failure::kBusy : Failure::kFailed;
    *reason = std::strerror(error);
    return std::nullopt;
  }
  return FileLock(fd);
}

FileLock::FileLock(FileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    // The lock held so far is dropped before the other one is taken over.
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace corvane
