#include "collect/item_list.h"

#include <algorithm>
#include <utility>

namespace corvane {
namespace {

bool ValidColumn(int column) { return column >= 0 && column < 4; }

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return AsciiLower(x) == AsciiLower(y);
         });
}

}  // namespace

int ItemList::RowCount() const {
  std::scoped_lock lock(mutex_);
  return static_cast<int>(rows_.size());
}

int ItemList::Append(ItemRow row) {
  int index;
  {
    std::scoped_lock lock(mutex_);
    index = static_cast<int>(rows_.size());
    rows_.push_back(std::move(row));
    QueueLocked(Change::kAppended, index);
  }
  Deliver();
  return index;
}

std::string ItemList::Cell(int row, int column) const {
  std::scoped_lock lock(mutex_);
  if (row < 0 || row >= static_cast<int>(rows_.size()) || !ValidColumn(column)) return {};
  return rows_[row][column];
}

bool ItemList::SetCell(int row, int column, std::string text) {
  {
    std::scoped_lock lock(mutex_);
    if (row < 0 || row >= static_cast<int>(rows_.size()) || !ValidColumn(column)) return false;
    rows_[row][column] = std::move(text);
    QueueLocked(Change::kCellChanged, row);
  }
  Deliver();
  return true;
}

ItemRow ItemList::Row(int row) const {
  std::scoped_lock lock(mutex_);
  if (row < 0 || row >= static_cast<int>(rows_.size())) return {};
  return rows_[row];
}

std::vector<ItemRow> ItemList::Rows() const {
  std::scoped_lock lock(mutex_);
  return rows_;
}

bool ItemList::DeleteAt(int row) {
  {
    std::scoped_lock lock(mutex_);
    if (row < 0 || row >= static_cast<int>(rows_.size())) return false;
    rows_.erase(rows_.begin() + row);
    std::set<int> moved;
    for (int selected : selected_) {
      if (selected < row) moved.insert(moved.end(), selected);
      if (selected > row) moved.insert(moved.end(), selected - 1);
    }
    selected_ = std::move(moved);
    if (current_ == row) {
      current_.reset();
    } else if (current_ && *current_ > row) {
      --*current_;
    }
    QueueLocked(Change::kRemoved, row);
  }
  Deliver();
  return true;
}

void ItemList::Clear() {
  {
    std::scoped_lock lock(mutex_);
    rows_.clear();
    selected_.clear();
    current_.reset();
    QueueLocked(Change::kCleared, -1);
  }
  Deliver();
}

void ItemList::AddToSelection(int row) {
  {
    std::scoped_lock lock(mutex_);
    if (row < 0 || row >= static_cast<int>(rows_.size())) return;
    if (!selected_.insert(row).second) return;
    QueueLocked(Change::kSelection, row);
  }
  Deliver();
}

void ItemList::ClearSelection() {
  {
    std::scoped_lock lock(mutex_);
    if (selected_.empty()) return;
    selected_.clear();
    QueueLocked(Change::kSelection, -1);
  }
  Deliver();
}

std::vector<int> ItemList::SelectedRows() const {
  std::scoped_lock lock(mutex_);
  return {selected_.begin(), selected_.end()};
}

std::optional<int> ItemList::CurrentRow() const {
  std::scoped_lock lock(mutex_);
  return current_;
}

void ItemList::SetCurrentRow(std::optional<int> row) {
  {
    std::scoped_lock lock(mutex_);
    if (row && (*row < 0 || *row >= static_cast<int>(rows_.size()))) row.reset();
    if (row == current_) return;
    current_ = row;
    QueueLocked(Change::kSelection, row.value_or(-1));
  }
  Deliver();
}

std::optional<int> ItemList::FindByName(std::string_view name) const {
  std::scoped_lock lock(mutex_);
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (EqualIgnoringAsciiCase(rows_[i][kNameColumn], name)) return static_cast<int>(i);
  }
  return std::nullopt;
}

int ItemList::DeleteSelected() {
  int deleted;
  {
    std::scoped_lock lock(mutex_);
    deleted = static_cast<int>(selected_.size());
    if (deleted == 0) return 0;
    // One pass: keep the unselected rows in order and count how far the current row moves up.
    std::vector<ItemRow> kept;
    kept.reserve(rows_.size() - selected_.size());
    std::optional<int> current;
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
      if (selected_.count(i)) continue;
      if (current_ == i) current = static_cast<int>(kept.size());
      kept.push_back(std::move(rows_[i]));
    }
    rows_ = std::move(kept);
    current_ = current;
    for (auto it = selected_.rbegin(); it != selected_.rend(); ++it) {
      QueueLocked(Change::kRemoved, *it);
    }
    selected_.clear();
  }
  Deliver();
  return deleted;
}

int ItemList::Subscribe(Subscriber subscriber) {
  std::scoped_lock lock(mutex_);
  auto list = std::make_shared<SubscriberList>(*subscribers_);
  list->emplace_back(next_id_, std::move(subscriber));
  subscribers_ = std::move(list);
  return next_id_++;
}

void ItemList::Unsubscribe(int id) {
  std::scoped_lock lock(mutex_);
  auto list = std::make_shared<SubscriberList>(*subscribers_);
  std::erase_if(*list, [id](const auto& entry) { return entry.first == id; });
  subscribers_ = std::move(list);
}

void ItemList::QueueLocked(Change change, int row) { pending_.emplace_back(change, row); }

void ItemList::Deliver() {
  std::unique_lock lock(mutex_);
  // The thread already delivering takes this change too, after the ones before it.
  if (delivering_) return;
  delivering_ = true;
  while (!pending_.empty()) {
    const auto [change, row] = pending_.front();
    pending_.pop_front();
    const std::shared_ptr<const SubscriberList> subscribers = subscribers_;
    lock.unlock();
    for (const auto& [id, subscriber] : *subscribers) subscriber(change, row);
    lock.lock();
  }
  delivering_ = false;
}

}  // namespace corvane
