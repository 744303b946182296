#pragma once

// ItemList is the list of items to copy: rows of four texts (name, price, item address, item
// number) and a selection. Collectors append to it, the copy job reads it and marks the entries
// it copied, the user edits it. Owned by the front end; safe from any thread.
// Every change is published to subscribers outside the lock, one change at a time and in the
// order the changes were made: on the changing thread, or, while another thread is already
// delivering, on that thread (the changing call may then return before its change is delivered).
// Subscribers may read or change the list; they must not throw.
// Every row carries an entry identity that no other row of the list ever had, and every call
// that names a row names it by that identity: a row number would be made stale by another
// thread's deletion, clearing or import, so a job follows "its" entries and a command deletes
// what the user saw selected.

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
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
  // What changed: rows appended, rows removed, the list cleared or replaced whole, the selection.
  // `row` is the row concerned at the time of the change (the removed row's old index), -1 for
  // kCleared, kReplaced and changes that concern no single row.
  enum class Change { kAppended, kRemoved, kCleared, kSelection, kReplaced };
  using Subscriber = std::function<void(Change change, int row)>;

  int RowCount() const;
  // Appends a row at the end; returns its entry.
  EntryId Append(ItemRow row);
  // Appends the row unless a row with the same item number is listed, in one step (so that two
  // threads adding the same item add it once); returns its entry, or nullopt when it was listed.
  // A row without an item number is always appended.
  std::optional<EntryId> AppendIfNewNumber(ItemRow row);
  // The four cells of the row at this place (the first row is the list's first entry); four
  // empty texts for a row that does not exist.
  ItemRow Row(int row) const;
  std::vector<ItemRow> Rows() const;
  // Deletes every row and the selection.
  void Clear();
  // Replaces every row by these in one step, so that rows another thread appends meanwhile (a
  // listing) come wholly before or after, never between them: every row gets a new identity, the
  // selection is cleared, and one kReplaced is published.
  void ReplaceAll(std::vector<ItemRow> rows);
  void ClearSelection();

  // The identity and the cells of every row, in row order, read in one step.
  std::vector<std::pair<EntryId, ItemRow>> EntryRows() const;
  // The cells of the entry as they are now; nullopt when the entry is no longer in the list.
  std::optional<ItemRow> EntryRow(EntryId entry) const;
  // Adds the entry's row to the selection; false when the entry is no longer in the list.
  bool SelectEntry(EntryId entry);
  // Takes these entries' rows out of the selection (entries no longer in the list are ignored);
  // one kSelection when anything changed.
  void DeselectEntries(const std::vector<EntryId>& entries);
  // The selected entries, in row order.
  std::vector<EntryId> SelectedEntries() const;
  // Deletes the rows of these entries that are still in the list (others are ignored); the
  // selection stays on the entries that stay. Publishes one kRemoved per row, highest index
  // first, so each index is valid when it is delivered. Returns how many were deleted.
  int DeleteEntries(const std::vector<EntryId>& entries);

  // Registers a subscriber; the returned id removes it again. A subscriber removed while
  // another thread is delivering may still see the change being delivered.
  int Subscribe(Subscriber subscriber);
  void Unsubscribe(int id);

 private:
  using SubscriberList = std::vector<std::pair<int, Subscriber>>;

  // Appends the row with a new identity and queues its change; returns the identity.
  EntryId AppendLocked(ItemRow row) REQUIRES(mutex_);
  // Queues a change for delivery.
  void QueueLocked(Change change, int row) REQUIRES(mutex_);
  // Delivers the queued changes unless another thread is doing so; the subscribers are called
  // with the lock released.
  void Deliver() EXCLUDES(mutex_);

  mutable Mutex mutex_;
  // Keeps the rows whose index is in `doomed` (ascending, unique) out of the list, moves the
  // selection with the rows that stay and queues one kRemoved per row, highest index first.
  void RemoveRowsLocked(const std::set<int>& doomed) REQUIRES(mutex_);
  // The row index of the entry; nullopt when it is gone.
  std::optional<int> IndexOfLocked(EntryId entry) const REQUIRES(mutex_);

  std::vector<ItemRow> rows_ GUARDED_BY(mutex_);
  std::vector<EntryId> ids_ GUARDED_BY(mutex_);  // ids_[i] is the identity of rows_[i]
  EntryId next_entry_ GUARDED_BY(mutex_) = 1;
  std::set<int> selected_ GUARDED_BY(mutex_);
  // Replaced, never modified, so that delivery can use a snapshot outside the lock.
  std::shared_ptr<const SubscriberList> subscribers_ GUARDED_BY(mutex_) =
      std::make_shared<const SubscriberList>();
  int next_id_ GUARDED_BY(mutex_) = 1;
  std::deque<std::pair<Change, int>> pending_ GUARDED_BY(mutex_);
  bool delivering_ GUARDED_BY(mutex_) = false;
};

}  // namespace corvane
