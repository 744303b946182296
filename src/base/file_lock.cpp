/*
 * Ties the lock to one descriptor: TryLock opens and locks it, a move hands it on and leaves -1
 * behind, and closing it drops the lock.
 */
#include "base/file_lock.h"

#include <utility>

#include "base/file_calls.h"
#include "base/utf8_path.h"

namespace corvane {
namespace {

void Release(int fd) {
  // A separate error object, so that closing cannot overwrite the reason TryLock reports
  // afterwards.
  file_calls::CallError ignored;
  if (fd >= 0) file_calls::Close(fd, &ignored);
}

}  // namespace

std::optional<FileLock> FileLock::TryLock(const std::string& path, Failure* failure,
                                          std::string* reason) {
  file_calls::CallError error;
  const int fd = file_calls::OpenOrCreate(PathFromUtf8(path), &error);
  if (fd >= 0 && file_calls::TryLockExclusive(fd, &error)) return FileLock(fd);
  Release(fd);
  *failure = error.kind == file_calls::CallError::Kind::kBusy ? Failure::kBusy : Failure::kFailed;
  *reason = error.text;
  return std::nullopt;
}

FileLock::FileLock(FileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  // Without this test a self-move would close the descriptor and keep its number.
  if (this != &other) {
    Release(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

FileLock::~FileLock() { Release(fd_); }

}  // namespace corvane
