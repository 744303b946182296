#pragma once

// ItemList is the list of items to copy: rows of four texts (name, price, item address, item
// number), a selection and a current row. Collectors append to it, the copy job reads it and
// marks the rows it copied, the user edits it. Owned by the front end; safe from any thread.
// Every change is published to subscribers outside the lock, one change at a time and in the
// order the changes were made: on the changing thread, or, while another thread is already
// delivering, on that thread (the changing call may then return before its change is delivered).
// Subscribers may read or change the list; they must not throw.
// Every row also carries an entry identity that no other row of the list ever had, so that a job
// can follow "its" entries while rows before them are deleted, the list is cleared or imported.

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/mutex.h"

namespace corvane {

// Column numbers: 0 "名称", 1 "价格", 2 "宝贝地址", 3 "ID".
enum ItemColumn { kNameColumn = 0, kPriceColumn = 1, kAddressColumn = 2, kIdColumn = 3 };

using ItemRow = std::array<std::string, 4>;

// The identity of one list entry: given when the row is appended, never reused. 0 is no entry.
using EntryId = std::uint64_t;

class ItemList {
 public:
  // What changed: rows appended, a cell set, rows removed, the list cleared or replaced whole, the
  // selection or the current row. `row` is the row concerned at the time of the change (the
  // removed row's old index), -1 for kCleared, kReplaced and changes that concern no single row.
  enum class Change { kAppended, kCellChanged, kRemoved, kCleared, kSelection, kReplaced };
  using Subscriber = std::function<void(Change change, int row)>;

  int RowCount() const;
  // Appends a row at the end; returns its index.
  int Append(ItemRow row);
  // Appends the row unless a row with the same item number is listed, in one step (so that two
  // threads adding the same item add it once); returns its index, or nullopt when it was listed.
  // A row without an item number is always appended.
  std::optional<int> AppendIfNewNumber(ItemRow row);
  // The text of a cell; empty for a row or column that does not exist.
  std::string Cell(int row, int column) const;
  // False (and nothing changes) for a row or column that does not exist.
  bool SetCell(int row, int column, std::string text);
  // The four cells of a row; four empty texts for a row that does not exist.
  ItemRow Row(int row) const;
  std::vector<ItemRow> Rows() const;
  // Deletes the row at the index; the selected rows and the current row after it move up one
  // place, and a deleted current row leaves no current row. False when out of range.
  bool DeleteAt(int row);
  // Deletes every row, the selection and the current row.
  void Clear();
  // Replaces every row by these in one step, so that rows another thread appends meanwhile (a
  // listing) come wholly before or after, never between them: every row gets a new identity, the
  // selection and the current row are cleared, and one kReplaced is published.
  void ReplaceAll(std::vector<ItemRow> rows);
  // Adds a row to the selection; the other selected rows stay selected. A row that does not
  // exist is ignored.
  void AddToSelection(int row);
  void ClearSelection();
  // The selected row indices in ascending order.
  std::vector<int> SelectedRows() const;
  // The focused row; nullopt when none.
  std::optional<int> CurrentRow() const;
  // Focuses a row; nullopt or a row that does not exist leaves no current row.
  void SetCurrentRow(std::optional<int> row);
  // The first row whose name equals the text, ignoring ASCII letter case; nullopt when none.
  std::optional<int> FindByName(std::string_view name) const;
  // Deletes exactly the selected rows (not other rows that share their names), leaving no
  // selection; the current row follows as in DeleteAt. Returns how many were deleted. Publishes
  // one kRemoved per row, highest index first, so each index is valid when it is delivered.
  int DeleteSelected();

  // The identity of the row at the index; 0 for a row that does not exist.
  EntryId EntryAt(int row) const;
  // The identities of all rows, in row order.
  std::vector<EntryId> Entries() const;
  // The identity and the cells of every row, in row order, read in one step.
  std::vector<std::pair<EntryId, ItemRow>> EntryRows() const;
  // The cells of the entry as they are now; nullopt when the entry is no longer in the list.
  std::optional<ItemRow> EntryRow(EntryId entry) const;
  // Adds the entry's row to the selection; false when the entry is no longer in the list.
  bool SelectEntry(EntryId entry);
  // Deletes the rows of these entries that are still in the list (others are ignored); the
  // selection and the current row follow as in DeleteAt. Publishes one kRemoved per row, highest
  // index first. Returns how many were deleted.
  int DeleteEntries(const std::vector<EntryId>& entries);

  // Registers a subscriber; the returned id removes it again. A subscriber removed while
  // another thread is delivering may still see the change being delivered.
  int Subscribe(Subscriber subscriber);
  void Unsubscribe(int id);

 private:
  using SubscriberList = std::vector<std::pair<int, Subscriber>>;

  // Appends the row with a new identity and queues its change; returns its index.
  int AppendLocked(ItemRow row) REQUIRES(mutex_);
  // Queues a change for delivery.
  void QueueLocked(Change change, int row) REQUIRES(mutex_);
  // Delivers the queued changes unless another thread is doing so; the subscribers are called
  // with the lock released.
  void Deliver() EXCLUDES(mutex_);

  mutable Mutex mutex_;
  // Keeps the rows whose index is in `doomed` (ascending, unique) out of the list, moves the
  // selection and the current row with the rows that stay and queues one kRemoved per row,
  // highest index first.
  void RemoveRowsLocked(const std::set<int>& doomed) REQUIRES(mutex_);
  // The row index of the entry; nullopt when it is gone.
  std::optional<int> IndexOfLocked(EntryId entry) const REQUIRES(mutex_);

  std::vector<ItemRow> rows_ GUARDED_BY(mutex_);
  std::vector<EntryId> ids_ GUARDED_BY(mutex_);  // ids_[i] is the identity of rows_[i]
  EntryId next_entry_ GUARDED_BY(mutex_) = 1;
  std::set<int> selected_ GUARDED_BY(mutex_);
  std::optional<int> current_ GUARDED_BY(mutex_);
  // Replaced, never modified, so that delivery can use a snapshot outside the lock.
  std::shared_ptr<const SubscriberList> subscribers_ GUARDED_BY(mutex_) =
      std::make_shared<const SubscriberList>();
  int next_id_ GUARDED_BY(mutex_) = 1;
  std::deque<std::pair<Change, int>> pending_ GUARDED_BY(mutex_);
  bool delivering_ GUARDED_BY(mutex_) = false;
};

}  // namespace corvane
