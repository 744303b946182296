/*
 * Guards a package with an exclusive flock on a file beside it, held through one owned descriptor.
 * TryLock either returns an object owning that descriptor or explains the failure; closing the
 * descriptor releases the lock.
 */
#include "startup/package_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace corvane {

std::string PackageLock::PathFor(const std::string& package_path) {
  return package_path + ".lock";
}

std::optional<PackageLock> PackageLock::TryLock(const std::string& package_path,
                                                std::string* error) {
  const std::string path = PathFor(package_path);
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    *error = "无法打开数据包的锁文件：" + path + "：" + std::strerror(errno);
    return std::nullopt;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // close may overwrite errno, so the reason is saved first. EWOULDBLOCK means that another open
    // of the lock file holds the lock.
    const int reason = errno;
    ::close(fd);
    *error = reason == EWOULDBLOCK
                 ? "另一个任务正在生成同一个数据包：" + package_path + "（锁文件 " + path + "）"
                 : "无法锁定数据包：" + path + "：" + std::strerror(reason);
    return std::nullopt;
  }
  return PackageLock(fd);
}

// The source is left at -1, so a single object closes the descriptor.
PackageLock::PackageLock(PackageLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

PackageLock& PackageLock::operator=(PackageLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

PackageLock::~PackageLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace corvane
