#include "collect/item_list.h"

#include <algorithm>
#include <utility>

#include "base/ascii_text.h"

namespace corvane {
namespace {

bool ValidColumn(int column) { return column >= 0 && column < 4; }

}  // namespace

int ItemList::RowCount() const {
  MutexLock lock(&mutex_);
  return static_cast<int>(rows_.size());
}

int ItemList::Append(ItemRow row) {
  int index;
  {
    MutexLock lock(&mutex_);
    index = AppendLocked(std::move(row));
  }
  Deliver();
  return index;
}

std::optional<int> ItemList::AppendIfNewNumber(ItemRow row) {
  int index;
  {
    MutexLock lock(&mutex_);
    const std::string& number = row[kIdColumn];
    const auto listed = [&number](const ItemRow& r) { return r[kIdColumn] == number; };
    if (!number.empty() && std::any_of(rows_.begin(), rows_.end(), listed)) return std::nullopt;
    index = AppendLocked(std::move(row));
  }
  Deliver();
  return index;
}

int ItemList::AppendLocked(ItemRow row) {
  const int index = static_cast<int>(rows_.size());
  rows_.push_back(std::move(row));
  ids_.push_back(next_entry_++);
  QueueLocked(Change::kAppended, index);
  return index;
}

std::string ItemList::Cell(int row, int column) const {
  MutexLock lock(&mutex_);
  if (row < 0 || row >= static_cast<int>(rows_.size()) || !ValidColumn(column)) return {};
  return rows_[row][column];
}

bool ItemList::SetCell(int row, int column, std::string text) {
  {
    MutexLock lock(&mutex_);
    if (row < 0 || row >= static_cast<int>(rows_.size()) || !ValidColumn(column)) return false;
    rows_[row][column] = std::move(text);
    QueueLocked(Change::kCellChanged, row);
  }
  Deliver();
  return true;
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

bool ItemList::DeleteAt(int row) {
  {
    MutexLock lock(&mutex_);
    if (row < 0 || row >= static_cast<int>(rows_.size())) return false;
    RemoveRowsLocked({row});
  }
  Deliver();
  return true;
}

void ItemList::Clear() {
  {
    MutexLock lock(&mutex_);
    rows_.clear();
    ids_.clear();
    selected_.clear();
    current_.reset();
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
    current_.reset();
    QueueLocked(Change::kReplaced, -1);
  }
  Deliver();
}

void ItemList::AddToSelection(int row) {
  {
    MutexLock lock(&mutex_);
    if (row < 0 || row >= static_cast<int>(rows_.size())) return;
    if (!selected_.insert(row).second) return;
    QueueLocked(Change::kSelection, row);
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

std::vector<int> ItemList::SelectedRows() const {
  MutexLock lock(&mutex_);
  return {selected_.begin(), selected_.end()};
}

std::optional<int> ItemList::CurrentRow() const {
  MutexLock lock(&mutex_);
  return current_;
}

void ItemList::SetCurrentRow(std::optional<int> row) {
  {
    MutexLock lock(&mutex_);
    if (row && (*row < 0 || *row >= static_cast<int>(rows_.size()))) row.reset();
    if (row == current_) return;
    current_ = row;
    QueueLocked(Change::kSelection, row.value_or(-1));
  }
  Deliver();
}

std::optional<int> ItemList::FindByName(std::string_view name) const {
  MutexLock lock(&mutex_);
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (EqualIgnoringAsciiCase(rows_[i][kNameColumn], name)) return static_cast<int>(i);
  }
  return std::nullopt;
}

int ItemList::DeleteSelected() {
  int deleted;
  {
    MutexLock lock(&mutex_);
    deleted = static_cast<int>(selected_.size());
    if (deleted == 0) return 0;
    RemoveRowsLocked(std::set<int>(selected_));
  }
  Deliver();
  return deleted;
}

void ItemList::RemoveRowsLocked(const std::set<int>& doomed) {
  if (doomed.empty()) return;
  // One pass: keep the other rows in order and move the selection and the current row with them.
  std::vector<ItemRow> kept;
  std::vector<EntryId> kept_ids;
  kept.reserve(rows_.size() - doomed.size());
  kept_ids.reserve(rows_.size() - doomed.size());
  std::set<int> selected;
  std::optional<int> current;
  for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
    if (doomed.count(i)) continue;
    const int index = static_cast<int>(kept.size());
    if (current_ == i) current = index;
    if (selected_.count(i)) selected.insert(selected.end(), index);
    kept.push_back(std::move(rows_[i]));
    kept_ids.push_back(ids_[i]);
  }
  rows_ = std::move(kept);
  ids_ = std::move(kept_ids);
  selected_ = std::move(selected);
  current_ = current;
  for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) QueueLocked(Change::kRemoved, *it);
}

EntryId ItemList::EntryAt(int row) const {
  MutexLock lock(&mutex_);
  if (row < 0 || row >= static_cast<int>(ids_.size())) return 0;
  return ids_[row];
}

std::vector<EntryId> ItemList::Entries() const {
  MutexLock lock(&mutex_);
  return ids_;
}

std::vector<std::pair<EntryId, ItemRow>> ItemList::EntryRows() const {
  MutexLock lock(&mutex_);
  std::vector<std::pair<EntryId, ItemRow>> out;
  out.reserve(rows_.size());
  for (size_t i = 0; i < rows_.size(); ++i) out.emplace_back(ids_[i], rows_[i]);
  return out;
}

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
