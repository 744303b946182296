#include "collect/item_list.h"

#include <algorithm>
#include <utility>

namespace corvane {

int ItemList::RowCount() const {
  MutexLock lock(&mutex_);
  return static_cast<int>(rows_.size());
}

EntryId ItemList::Append(ItemRow row) {
  EntryId entry;
  {
    MutexLock lock(&mutex_);
    entry = AppendLocked(std::move(row));
  }
  Deliver();
  return entry;
}

std::optional<EntryId> ItemList::AppendIfNewNumber(ItemRow row) {
  EntryId entry;
  {
    MutexLock lock(&mutex_);
    const std::string& number = row[kIdColumn];
    const auto listed = [&number](const ItemRow& r) { return r[kIdColumn] == number; };
    if (!number.empty() && std::any_of(rows_.begin(), rows_.end(), listed)) return std::nullopt;
    entry = AppendLocked(std::move(row));
  }
  Deliver();
  return entry;
}

EntryId ItemList::AppendLocked(ItemRow row) {
  const int index = static_cast<int>(rows_.size());
  const EntryId entry = next_entry_++;
  rows_.push_back(std::move(row));
  ids_.push_back(entry);
  QueueLocked(Change::kAppended, index);
  return entry;
}

ItemRow ItemList::Row(int row) const {
  MutexLock lock(&mutex_);
  if (row < 0 || row >= static_cast<int>(rows_.size())) return {};
  return rows_[row];
}

std::vector<ItemRow> ItemList::Rows() const {
  MutexLock lock(&mutex_);
  return rows_;
}

void ItemList::Clear() {
  {
    MutexLock lock(&mutex_);
    rows_.clear();
    ids_.clear();
    selected_.clear();
    QueueLocked(Change::kCleared, -1);
  }
  Deliver();
}

void ItemList::ReplaceAll(std::vector<ItemRow> rows) {
  {
    MutexLock lock(&mutex_);
    ids_.clear();
    ids_.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) ids_.push_back(next_entry_++);
    rows_ = std::move(rows);
    selected_.clear();
    QueueLocked(Change::kReplaced, -1);
  }
  Deliver();
}

void ItemList::ClearSelection() {
  {
    MutexLock lock(&mutex_);
    if (selected_.empty()) return;
    selected_.clear();
    QueueLocked(Change::kSelection, -1);
  }
  Deliver();
}

void ItemList::RemoveRowsLocked(const std::set<int>& doomed) {
  if (doomed.empty()) return;
  // One pass: keep the other rows in order and move the selection with them.
  std::vector<ItemRow> kept;
  std::vector<EntryId> kept_ids;
  kept.reserve(rows_.size() - doomed.size());
  kept_ids.reserve(rows_.size() - doomed.size());
  std::set<int> selected;
  for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
    if (doomed.count(i)) continue;
    const int index = static_cast<int>(kept.size());
    if (selected_.count(i)) selected.insert(selected.end(), index);
    kept.push_back(std::move(rows_[i]));
    kept_ids.push_back(ids_[i]);
  }
  rows_ = std::move(kept);
  ids_ = std::move(kept_ids);
  selected_ = std::move(selected);
  for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) QueueLocked(Change::kRemoved, *it);
}

std::vector<std::pair<EntryId, ItemRow>> ItemList::EntryRows() const {
  MutexLock lock(&mutex_);
  std::vector<std::pair<EntryId, ItemRow>> out;
  out.reserve(rows_.size());
  for (size_t i = 0; i < rows_.size(); ++i) out.emplace_back(ids_[i], rows_[i]);
  return out;
}

// With ids_ {2, 5, 9}, entry 5 gives row 1, while entry 6 lands on 9 and gives nullopt.
std::optional<int> ItemList::IndexOfLocked(EntryId entry) const {
  // Identities grow with the row index, so the row is found by binary search.
  const auto it = std::lower_bound(ids_.begin(), ids_.end(), entry);
  if (it == ids_.end() || *it != entry) return std::nullopt;
  return static_cast<int>(it - ids_.begin());
}

std::optional<ItemRow> ItemList::EntryRow(EntryId entry) const {
  MutexLock lock(&mutex_);
  const std::optional<int> row = IndexOfLocked(entry);
  if (!row) return std::nullopt;
  return rows_[*row];
}

bool ItemList::SelectEntry(EntryId entry) {
  {
    MutexLock lock(&mutex_);
    const std::optional<int> row = IndexOfLocked(entry);
    if (!row) return false;
    if (!selected_.insert(*row).second) return true;
    QueueLocked(Change::kSelection, *row);
  }
  Deliver();
  return true;
}

void ItemList::DeselectEntries(const std::vector<EntryId>& entries) {
  {
    MutexLock lock(&mutex_);
    bool changed = false;
    for (EntryId entry : entries) {
      const std::optional<int> row = IndexOfLocked(entry);
      if (row && selected_.erase(*row) > 0) changed = true;
    }
    if (!changed) return;
    QueueLocked(Change::kSelection, -1);
  }
  Deliver();
}

std::vector<EntryId> ItemList::SelectedEntries() const {
  MutexLock lock(&mutex_);
  std::vector<EntryId> entries;
  entries.reserve(selected_.size());
  for (int row : selected_) entries.push_back(ids_[row]);
  return entries;
}

int ItemList::DeleteEntries(const std::vector<EntryId>& entries) {
  int deleted = 0;
  {
    MutexLock lock(&mutex_);
    std::set<int> doomed;
    for (EntryId entry : entries) {
      if (const std::optional<int> row = IndexOfLocked(entry)) doomed.insert(*row);
    }
    deleted = static_cast<int>(doomed.size());
    RemoveRowsLocked(doomed);
  }
  Deliver();
  return deleted;
}

int ItemList::Subscribe(Subscriber subscriber) {
  MutexLock lock(&mutex_);
  auto list = std::make_shared<SubscriberList>(*subscribers_);
  list->emplace_back(next_id_, std::move(subscriber));
  subscribers_ = std::move(list);
  return next_id_++;
}

void ItemList::Unsubscribe(int id) {
  MutexLock lock(&mutex_);
  auto list = std::make_shared<SubscriberList>(*subscribers_);
  std::erase_if(*list, [id](const auto& entry) { return entry.first == id; });
  subscribers_ = std::move(list);
}

void ItemList::QueueLocked(Change change, int row) { pending_.emplace_back(change, row); }

void ItemList::Deliver() {
  MutexLock lock(&mutex_);
  // The thread already delivering takes this change too, after the ones before it.
  if (delivering_) return;
  delivering_ = true;
  while (!pending_.empty()) {
    const auto [change, row] = pending_.front();
    pending_.pop_front();
    const std::shared_ptr<const SubscriberList> subscribers = subscribers_;
    lock.Unlock();
    for (const auto& [id, subscriber] : *subscribers) subscriber(change, row);
    lock.Lock();
  }
  delivering_ = false;
}

}  // namespace corvane
