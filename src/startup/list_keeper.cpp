/*
 * Restores the item list from its file at start-up, then writes later changes back from a thread
 * of its own. The list's callback only raises changes_; the writer compares that with written_,
 * waits out a burst and writes the whole list with mutex_ released. Flush watches the same two
 * counters to learn when the changes it saw are dealt with. RestoreAndKeep has to come first,
 * since it subscribes to the list and starts the writer.
 */
#include "startup/list_keeper.h"

#include <fstream>
#include <limits>
#include <utility>

#include "base/activity_log.h"
#include "base/clock.h"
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
  // Unsubscribing comes first so that no new change is counted while the writer finishes what is
  // pending and ends.
  if (subscription_ != 0) list_->Unsubscribe(subscription_);
  {
    std::scoped_lock lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (writer_.joinable()) writer_.join();
}

int ListKeeper::RestoreAndKeep() {
  int restored = 0;
  std::error_code ec;
  if (std::filesystem::exists(path_, ec)) {
    std::ifstream in(path_, std::ios::binary);
    ListReadLimits limits;
    // The kept list is not a job: it may hold more entries than one job takes. Memory stays
    // bounded by the byte limit.
    limits.max_entries = std::numeric_limits<size_t>::max();
    const CheckedListFile file =
        in.is_open() ? ReadCheckedListFile(in, limits, [](const ListLineProblem&) {})
                     : CheckedListFile{{}, 0, CheckedListFile::End::kReadError, 0};
    for (const ItemRow& row : file.rows) list_->Append(row);
    restored = static_cast<int>(file.rows.size());
    std::string line;
    if (file.end == CheckedListFile::End::kReadError) {
      line = "上次的宝贝列表无法读取：" + PathToUtf8(path_);
    } else if (restored > 0 || file.bad_lines > 0) {
      line = "已恢复上次的宝贝列表：" + std::to_string(restored) + " 个宝贝";
      if (file.bad_lines > 0) line += "（" + std::to_string(file.bad_lines) + " 行无法使用）";
      if (file.end == CheckedListFile::End::kTooLarge) line += "（文件过大，其余部分未恢复）";
    }
    // The next write would replace what could not be restored: it is moved aside first.
    if (file.end == CheckedListFile::End::kReadError ||
        file.end == CheckedListFile::End::kTooLarge) {
      std::filesystem::path aside = path_;
      aside += ".unrestored";
      std::error_code rename_error;
      std::filesystem::rename(path_, aside, rename_error);
      line += rename_error ? "（文件无法移开：" + rename_error.message() + "）"
                           : "（原文件已另存为 " + PathToUtf8(aside) + "）";
    }
    if (!line.empty()) log_->Append(LogTimeStamp(*clock_) + "  " + line + "\r\n");
  }
  // Subscribing after the rows are appended keeps the restore itself from counting as a change, so
  // it causes no rewrite. Selection changes are skipped for the same reason: they call for no
  // write.
  subscription_ = list_->Subscribe([this](ItemList::Change change, int) {
    if (change != ItemList::Change::kSelection) OnListChanged();
  });
  writer_ = std::thread(&ListKeeper::WriterLoop, this);
  return restored;
}

void ListKeeper::OnListChanged() {
  {
    std::scoped_lock lock(mutex_);
    ++changes_;
  }
  changed_.notify_all();
}

void ListKeeper::Flush() {
  std::unique_lock lock(mutex_);
  // Without a writer nothing would ever raise written_, so waiting here could block for good.
  if (!writer_.joinable()) return;
  const std::uint64_t target = changes_;
  hurry_ = true;
  changed_.notify_all();
  changed_.wait(lock, [this, target] { return written_ >= target || stopping_; });
}

void ListKeeper::WriterLoop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return changes_ != written_ || stopping_; });
    if (changes_ == written_) return;  // stopping, nothing left to write
    // Gather the rest of the burst, unless someone waits or the keeper ends.
    changed_.wait_for(lock, kGatherTime, [this] { return hurry_ || stopping_; });
    // The count is taken before the rows are read, so a change arriving during the write is not
    // marked as written. If seen is 5 and two more arrive meanwhile, changes_ is 7 and written_
    // becomes 5, and the loop writes again.
    const std::uint64_t seen = changes_;
    hurry_ = false;
    lock.unlock();
    WriteNow();
    lock.lock();
    written_ = seen;
    changed_.notify_all();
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
