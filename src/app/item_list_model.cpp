#include "app/item_list_model.h"

#include <algorithm>
#include <unordered_set>

#include "app/coalesced_call.h"
#include "text/text_replace.h"

namespace corvane::app {

QString ItemListModel::ColumnHeader(int column) {
  static const char* const kHeaders[4] = {"名称", "价格", "宝贝地址", "ID"};
  return column >= 0 && column < 4 ? QString::fromUtf8(kHeaders[column]) : QString();
}

ItemListModel::ItemListModel(ItemList* list, QObject* parent)
    : QAbstractTableModel(parent), list_(list) {
  refresh_ = std::make_shared<CoalescedCall>(this, [this] { Refresh(); });
  // The callback holds the shared refresh object and not the model, so a notification on another
  // thread does not touch the model itself. Subscribing before the first Refresh() means that a
  // change in between still requests another one.
  subscription_ =
      list_->Subscribe([refresh = refresh_](ItemList::Change, int) { refresh->Request(); });
  Refresh();
}

ItemListModel::~ItemListModel() {
  refresh_->Detach();
  list_->Unsubscribe(subscription_);
}

int ItemListModel::rowCount(const QModelIndex& parent) const {
  // A table's cells have no children, so a valid parent has no rows.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ItemListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 4; }

QVariant ItemListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= 4) return {};
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::AccessibleTextRole) {
    return {};
  }
  const std::string& cell = rows_[index.row()][index.column()];
  // Names come from listing pages as HTML text; the seller reads them as a page shows them,
  // while the list keeps the bytes that the list file and the package are made of.
  if (index.column() == kNameColumn) return QString::fromStdString(DecodeCharacterReferences(cell));
  return QString::fromStdString(cell);
}

QVariant ItemListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole) return ColumnHeader(section);
  if (orientation == Qt::Vertical && role == Qt::DisplayRole) return section + 1;
  return QAbstractTableModel::headerData(section, orientation, role);
}

void ItemListModel::Refresh() {
  const std::vector<std::pair<EntryId, ItemRow>> fresh = list_->EntryRows();
  std::unordered_set<EntryId> present;
  present.reserve(fresh.size());
  for (const auto& entry : fresh) present.insert(entry.first);

  // Rows that left the list, in runs from the bottom up so that each index is still valid.
  int end = static_cast<int>(ids_.size());
  while (end > 0) {
    if (present.count(ids_[end - 1]) != 0) {
      --end;
      continue;
    }
    int begin = end - 1;
    while (begin > 0 && present.count(ids_[begin - 1]) == 0) --begin;
    beginRemoveRows(QModelIndex(), begin, end - 1);
    ids_.erase(ids_.begin() + begin, ids_.begin() + end);
    rows_.erase(rows_.begin() + begin, rows_.begin() + end);
    endRemoveRows();
    end = begin;
  }

  // What stays is the list's first rows in the same order (rows are only ever appended);
  // anything else is shown anew.
  bool prefix = ids_.size() <= fresh.size();
  for (size_t i = 0; prefix && i < ids_.size(); ++i) prefix = ids_[i] == fresh[i].first;
  if (!prefix) {
    beginResetModel();
    ids_.clear();
    rows_.clear();
    for (const auto& [id, row] : fresh) {
      ids_.push_back(id);
      rows_.push_back(row);
    }
    endResetModel();
    emit Refreshed();
    return;
  }

  // The rows that stayed are shown as they are: an entry's cells never change.

  // Appended rows.
  if (fresh.size() > ids_.size()) {
    beginInsertRows(QModelIndex(), static_cast<int>(ids_.size()),
                    static_cast<int>(fresh.size()) - 1);
    for (size_t i = ids_.size(); i < fresh.size(); ++i) {
      ids_.push_back(fresh[i].first);
      rows_.push_back(fresh[i].second);
    }
    endInsertRows();
  }
  emit Refreshed();
}

EntryId ItemListModel::EntryAt(int row) const {
  // Callers can pass -1, as for no selected row, and get 0.
  return row >= 0 && row < rowCount() ? ids_[static_cast<size_t>(row)] : 0;
}

int ItemListModel::RowOf(EntryId entry) const {
  const auto it = std::find(ids_.begin(), ids_.end(), entry);
  return it == ids_.end() ? -1 : static_cast<int>(it - ids_.begin());
}

ItemRow ItemListModel::RowAt(int row) const {
  return row >= 0 && row < rowCount() ? rows_[static_cast<size_t>(row)] : ItemRow{};
}

}  // namespace corvane::app
