#include "base/file_lock.h"

#include <utility>

#include "base/file_calls.h"
#include "base/utf8_path.h"

namespace corvane {
namespace {

void Close(int fd) {
  file_calls::CallError ignored;
  if (fd >= 0) file_calls::Close(fd, &ignored);
}

// How often an opener opens the path again after locking a file that was no longer there: each
// time a holder removed it in between, so a few tries are plenty.
constexpr int kOpenTries = 64;

}  // namespace

std::optional<FileLock> FileLock::TryLock(const std::string& path, Failure* failure,
                                          std::string* reason) {
  return TryLockAround(path, {}, failure, reason);
}

std::optional<FileLock> FileLock::TryLockAround(const std::string& path,
                                                const std::function<void()>& between,
                                                Failure* failure, std::string* reason) {
  const std::filesystem::path at = PathFromUtf8(path);
  file_calls::CallError error;
  for (int attempt = 0; attempt < kOpenTries; ++attempt) {
    const int fd = file_calls::OpenOrCreate(at, &error);
    if (fd < 0) break;
    if (attempt == 0 && between) between();
    if (!file_calls::TryLockExclusive(fd, &error)) {
      Close(fd);
      break;
    }
    // Locked: but a holder may have removed the file between the open and the lock.
    if (file_calls::IsFileAtPath(fd, at)) return FileLock(fd, path);
    Close(fd);
    error = {file_calls::CallError::Kind::kBusy, {}};
  }
  *failure = error.kind == file_calls::CallError::Kind::kBusy ? Failure::kBusy : Failure::kFailed;
  *reason = error.text;
  return std::nullopt;
}

FileLock::FileLock(FileLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

FileLock::~FileLock() { Release(); }

void FileLock::Release() {
  if (fd_ < 0) return;
  // Removed while the lock is held: no opener can be holding this file at the path meanwhile.
  // A removal that fails leaves the file, which the next holder uses.
  file_calls::CallError ignored;
  file_calls::Remove(PathFromUtf8(path_), &ignored);
  Close(std::exchange(fd_, -1));
}

}  // namespace corvane
