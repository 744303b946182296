#include "startup/list_keeper.h"

#include <chrono>
#include <limits>
#include <system_error>
#include <utility>

#include "base/activity_log.h"
#include "base/clock.h"
#include "base/file_error.h"
#include "base/utf8_path.h"
#include "collect/item_list.h"
#include "collect/list_file.h"
#include "text/time_text.h"

namespace corvane {

std::filesystem::path ListKeeper::PathFor(const std::filesystem::path& home) {
  return home / "options" / "itemlist.txt";
}

ListKeeper::ListKeeper(ItemList* list, std::filesystem::path path, ActivityLog* log,
                       const Clock* clock)
    : list_(list), path_(std::move(path)), log_(log), clock_(clock) {}

ListKeeper::~ListKeeper() {
  if (subscription_ != 0) list_->Unsubscribe(subscription_);
  {
    MutexLock lock(&mutex_);
    stopping_ = true;
  }
  changed_.NotifyAll();
  if (writer_.joinable()) writer_.join();
}

int ListKeeper::RestoreAndKeep() {
  ListReadLimits limits;
  // The kept list is not a job: it may hold more entries than one job takes. Memory stays
  // bounded by the byte limit; the unusable lines are only counted.
  limits.max_entries = std::numeric_limits<size_t>::max();
  limits.max_named_problems = 0;
  const ListRead file = ReadListForJob({.path = path_}, limits);
  for (const ItemRow& row : file.rows) list_->Append(row);
  const int restored = static_cast<int>(file.rows.size());
  // A file that could not be read, or only in part, would be replaced by the next write: it is
  // moved aside first.
  bool unreadable = false;
  bool cut_short = false;
  switch (file.failure) {
    case ListRead::Failure::kNone:
    case ListRead::Failure::kMissing:
      break;
    case ListRead::Failure::kNotRegularFile:
    case ListRead::Failure::kUnreadable:
    case ListRead::Failure::kReadError:
      unreadable = true;
      break;
    case ListRead::Failure::kTooLarge:
      cut_short = true;
      break;
  }
  std::string line;
  if (unreadable) {
    line = "上次的宝贝列表无法读取：" + PathToUtf8(path_);
  } else if (restored > 0 || file.bad_lines > 0) {
    line = "已恢复上次的宝贝列表：" + std::to_string(restored) + " 个宝贝";
    if (file.bad_lines > 0) line += "（" + std::to_string(file.bad_lines) + " 行无法使用）";
    if (cut_short) line += "（文件过大，其余部分未恢复）";
  }
  if (unreadable || cut_short) {
    std::filesystem::path aside = path_;
    aside += ".unrestored";
    std::error_code rename_error;
    std::filesystem::rename(path_, aside, rename_error);
    line += rename_error ? "（文件无法移开：" + ErrorCodeReason(rename_error) + "）"
                         : "（原文件已另存为 " + PathToUtf8(aside) + "）";
  }
  if (!line.empty()) log_->Append(LogTimeStamp(*clock_) + "  " + line + "\r\n");
  subscription_ = list_->Subscribe([this](ItemList::Change change, int) {
    if (change != ItemList::Change::kSelection) OnListChanged();
  });
  writer_ = std::thread(&ListKeeper::WriterLoop, this);
  return restored;
}

void ListKeeper::OnListChanged() {
  {
    MutexLock lock(&mutex_);
    ++changes_;
  }
  changed_.NotifyAll();
}

void ListKeeper::Flush() {
  MutexLock lock(&mutex_);
  if (!writer_.joinable()) return;
  const std::uint64_t target = changes_;
  hurry_ = true;
  changed_.NotifyAll();
  while (written_ < target && !stopping_) changed_.Wait(&mutex_);
}

void ListKeeper::WriterLoop() {
  MutexLock lock(&mutex_);
  for (;;) {
    while (changes_ == written_ && !stopping_) changed_.Wait(&mutex_);
    if (changes_ == written_) return;  // stopping, nothing left to write
    // Gather the rest of the burst, unless someone waits or the keeper ends.
    const auto gathered = std::chrono::steady_clock::now() + kGatherTime;
    while (!hurry_ && !stopping_ && changed_.WaitUntil(&mutex_, gathered)) {
    }
    const std::uint64_t seen = changes_;
    hurry_ = false;
    lock.Unlock();
    WriteNow();
    lock.Lock();
    written_ = seen;
    changed_.NotifyAll();
  }
}

void ListKeeper::WriteNow() {
  std::string error;
  if (WriteListFile(path_, list_->Rows(), &error)) {
    write_failed_ = false;
    return;
  }
  // Logs the first failure of a streak only. The failed changes still count as written in
  // WriterLoop, so the next attempt comes with the next change.
  if (write_failed_) return;
  write_failed_ = true;
  log_->Append(LogTimeStamp(*clock_) + "  宝贝列表无法保存：" + PathToUtf8(path_) + "：" + error +
               "\r\n");
}

}  // namespace corvane
