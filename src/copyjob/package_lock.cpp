/*
 * Guards a package path with a file lock beside it, and tells a lock held elsewhere apart from one
 * that could not be taken.
 */
#include "copyjob/package_lock.h"

#include <utility>

namespace corvane {

std::string PackageLock::PathFor(const std::string& package_path) { return package_path + ".lock"; }

std::optional<PackageLock> PackageLock::TryLock(const std::string& package_path,
                                                std::string* error) {
  const std::string path = PathFor(package_path);
  FileLock::Failure failure = FileLock::Failure::kFailed;
  std::string reason;
  std::optional<FileLock> lock = FileLock::TryLock(path, &failure, &reason);
  if (lock) return PackageLock(std::move(*lock));
  *error = failure == FileLock::Failure::kBusy
               ? "另一个任务正在生成同一个数据包：" + package_path + "（锁文件 " + path + "）"
               : "无法锁定数据包：" + path + "：" + reason;
  return std::nullopt;
}

bool PackageLock::IsHeld(const std::string& package_path) {
  FileLock::Failure failure = FileLock::Failure::kFailed;
  std::string reason;
  // Only kBusy counts as held: a lock file that cannot be used gives false here, although TryLock
  // fails on it as well.
  return !FileLock::TryLock(PathFor(package_path), &failure, &reason) &&
         failure == FileLock::Failure::kBusy;
}

}  // namespace corvane
