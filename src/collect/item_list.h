#pragma once

// ItemList is the list of items to copy: rows of four texts (name, price, item address, item
// number), a selection and a current row. Collectors append to it, the copy job reads it and
// marks the rows it copied, the user edits it. Owned by the front end; safe from any thread.
// Every change is published to subscribers (called on the changing thread, outside the lock).

#include <array>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// Column numbers: 0 "名称", 1 "价格", 2 "宝贝地址", 3 "ID".
enum ItemColumn { kNameColumn = 0, kPriceColumn = 1, kAddressColumn = 2, kIdColumn = 3 };

using ItemRow = std::array<std::string, 4>;

class ItemList {
 public:
  // What changed: rows appended, a cell set, rows removed or the list cleared, the selection.
  enum class Change { kAppended, kCellChanged, kRemoved, kCleared, kSelection };
  using Subscriber = std::function<void(Change change, int row)>;

  int RowCount() const;
  // Appends a row at the end; returns its index.
  int Append(ItemRow row);
  // The text of a cell; empty for a row or column that does not exist.
  std::string Cell(int row, int column) const;
  // False (and nothing changes) for a row or column that does not exist.
  bool SetCell(int row, int column, std::string text);
  ItemRow Row(int row) const;
  std::vector<ItemRow> Rows() const;
  // Deletes the row at the index (selection and current row follow); false when out of range.
  bool DeleteAt(int row);
  void Clear();
  // Adds a row to the selection; the other selected rows stay selected.
  void AddToSelection(int row);
  void ClearSelection();
  // The selected row indices in ascending order.
  std::vector<int> SelectedRows() const;
  std::optional<int> CurrentRow() const;
  void SetCurrentRow(std::optional<int> row);
  // The first row whose name equals the text, ignoring ASCII letter case.
  std::optional<int> FindByName(std::string_view name) const;
  // Deletes exactly the selected rows; returns how many were deleted.
  int DeleteSelected();

  int Subscribe(Subscriber subscriber);
  void Unsubscribe(int id);

 private:
  void Publish(Change change, int row);

  mutable std::mutex mutex_;
  std::vector<ItemRow> rows_;                             // protected by mutex_
  std::set<int> selected_;                                // protected by mutex_
  std::optional<int> current_;                            // protected by mutex_
  std::vector<std::pair<int, Subscriber>> subscribers_;  // protected by mutex_
  int next_id_ = 1;                                       // protected by mutex_
};

}  // namespace corvane
