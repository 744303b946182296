#pragma once

// PackageLock keeps two jobs from writing the same data package at once, in one process or in
// two (a window and a `corvane-cli` run): CopyJob::Start takes it and the job holds it until it
// has ended, so two jobs never interleave one journal or one picture folder. It is a FileLock on
// "NAME.csv.lock" beside the package, which is removed again when the lock ends. Owned by the job;
// TryLock is safe from any thread.

#include <optional>
#include <string>

#include "base/file_lock.h"

namespace corvane {

class PackageLock {
 public:
  // The lock file for a package path.
  static std::string PathFor(const std::string& package_path);

  // Takes the lock for the package at the path without waiting. nullopt with a message for the
  // user in *error when another job holds it or the lock file cannot be used.
  static std::optional<PackageLock> TryLock(const std::string& package_path, std::string* error);

  // True when another job holds the package's lock right now (a probe: the lock is released at
  // once when it could be taken).
  static bool IsHeld(const std::string& package_path);

 private:
  explicit PackageLock(FileLock lock) : lock_(std::move(lock)) {}
  FileLock lock_;
};

}  // namespace corvane
