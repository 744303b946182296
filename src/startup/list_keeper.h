#pragma once

// ListKeeper keeps the collected item list on disk, so that a crash or a power loss of the window
// loses no collected entry: the list file ("itemlist.txt" beside options.ini, the GBK list-file
// format) is restored at start-up and rewritten atomically after every change. Changes come in
// bursts (a listing appends hundreds of rows), so they are gathered for a short moment and
// written once; the writing happens on the keeper's own thread, never under the list's lock nor
// on the thread that changed the list. Owned by the Session; its methods are safe from any
// thread. The list must outlive it.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>

#include "base/mutex.h"

namespace corvane {

class ActivityLog;
class Clock;
class ItemList;

class ListKeeper {
 public:
  // How long changes are gathered before the list is written.
  static constexpr std::chrono::milliseconds kGatherTime{300};

  // The kept list file for a home folder: home/options/itemlist.txt.
  static std::filesystem::path PathFor(const std::filesystem::path& home);

  ListKeeper(ItemList* list, std::filesystem::path path, ActivityLog* log, const Clock* clock);
  // Writes a change not yet written, then ends the writer thread.
  ~ListKeeper();
  ListKeeper(const ListKeeper&) = delete;
  ListKeeper& operator=(const ListKeeper&) = delete;

  // Appends the rows of the kept file to the list (through ReadListForJob: GBK or UTF-8,
  // unusable lines counted) and logs "已恢复上次的宝贝列表：N 个宝贝" when there were any, then
  // keeps the list from here on. A missing file restores nothing; a file that cannot be read, or
  // only in part (larger than a list file may be), is logged and moved aside to
  // "itemlist.txt.unrestored", so that the next write loses nothing of it. Returns the number of
  // rows restored. Call once.
  int RestoreAndKeep();

  // Writes every change made so far and returns once it is on disk (or has failed, which is
  // logged). For an orderly exit and for tests.
  void Flush();

  const std::filesystem::path& path() const { return path_; }

 private:
  void OnListChanged();
  void WriterLoop();
  // Writes the list as it is now; a failure is logged once until a write succeeds again.
  void WriteNow();

  ItemList* const list_;
  const std::filesystem::path path_;
  ActivityLog* const log_;
  const Clock* const clock_;
  int subscription_ = 0;

  Mutex mutex_;
  CondVar changed_;
  std::uint64_t changes_ GUARDED_BY(mutex_) = 0;  // changes seen
  std::uint64_t written_ GUARDED_BY(mutex_) = 0;  // changes on disk (or failed)
  bool hurry_ GUARDED_BY(mutex_) = false;         // a Flush is waiting
  bool stopping_ GUARDED_BY(mutex_) = false;
  bool write_failed_ = false;  // writer thread only; the failure was logged
  std::thread writer_;
};

}  // namespace corvane
