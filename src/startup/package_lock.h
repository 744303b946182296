#pragma once

// PackageLock keeps two runs from writing the same data package at once: it holds an advisory
// lock (flock) on a lock file beside the package, "NAME.csv.lock", for as long as it lives. The
// lock file itself is left in place (removing it would let a third run lock a file the second
// one no longer sees); the system drops the lock when the process ends, however it ends. Owned
// by one thread; the lock belongs to the process.

#include <optional>
#include <string>

namespace corvane {

class PackageLock {
 public:
  // The lock file for a package path.
  static std::string PathFor(const std::string& package_path);

  // Takes the lock for the package at the path without waiting. nullopt with a message for the
  // user in *error when another run holds it or the lock file cannot be opened.
  static std::optional<PackageLock> TryLock(const std::string& package_path, std::string* error);

  PackageLock(PackageLock&& other) noexcept;
  PackageLock& operator=(PackageLock&& other) noexcept;
  PackageLock(const PackageLock&) = delete;
  PackageLock& operator=(const PackageLock&) = delete;
  ~PackageLock();

 private:
  explicit PackageLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace corvane
