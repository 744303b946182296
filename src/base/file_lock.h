#pragma once

// FileLock holds an exclusive advisory lock on a file for as long as it lives, so that two runs
// (two processes, or two jobs in one process) never work on the same thing at once. The lock
// file is made when missing and left in place (removing it would let a third run lock a file the
// second one no longer sees); the system drops the lock when the process ends, however it ends.
// Owned by one thread at a time; TryLock is safe from any thread.

#include <optional>
#include <string>

namespace corvane {

class FileLock {
 public:
  enum class Failure {
    kBusy,    // another holder has the lock
    kFailed,  // the lock file cannot be opened or locked; *reason says why
  };

  // Takes the lock on the file at the path (UTF-8) without waiting. nullopt with *failure and
  // *reason (the system's reason, for kFailed) when it cannot be taken.
  static std::optional<FileLock> TryLock(const std::string& path, Failure* failure,
                                         std::string* reason);

  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

 private:
  explicit FileLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace corvane
