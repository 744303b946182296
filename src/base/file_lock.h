#pragma once

// FileLock holds an exclusive advisory lock on a file for as long as it lives, so that two runs
// (two processes, or two jobs in one process) never work on the same thing at once. The lock
// file is made when missing and removed again when the lock ends, so nothing is left beside the
// work; the system drops the lock when the process ends, however it ends (the file then stays
// until the next holder's end removes it).
//
// Removing a lock file is safe only because both sides follow one rule: the holder removes the
// file while it still holds the lock, and an opener that got the lock checks that the file it
// locked is still the one at the path. An opener that opened the file just before the holder
// removed it would otherwise lock a file no longer at the path, while a third opener made and
// locked a new one: two holders. Such an opener lets its file go and opens the path again.
// Owned by one thread at a time; TryLock is safe from any thread.

#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace corvane {

class FileLock {
 public:
  enum class Failure {
    kBusy,    // another holder has the lock
    kFailed,  // the lock file cannot be opened or locked; *reason says why
  };

  // Takes the lock on the file at the path (UTF-8) without waiting. nullopt with *failure and
  // *reason (why, for kFailed) when it cannot be taken.
  static std::optional<FileLock> TryLock(const std::string& path, Failure* failure,
                                         std::string* reason);
  // TryLock with `between` run once after its first open and before the lock: the moment in
  // which another holder may end and a third opener begin, for the tests of that race.
  static std::optional<FileLock> TryLockAround(const std::string& path,
                                               const std::function<void()>& between,
                                               Failure* failure, std::string* reason);

  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  // Removes the lock file, still holding the lock, then releases it.
  ~FileLock();

 private:
  FileLock(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  void Release();

  int fd_ = -1;
  std::string path_;
};

}  // namespace corvane
