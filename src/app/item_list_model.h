#pragma once

// ItemListModel shows the ItemList in the list view "超级列表框1": the columns "名称", "价格",
// "宝贝地址" and "ID". The list changes on any thread (listing threads append, the copy job
// removes what it copied); the model keeps its own copy of the rows and catches up on the
// window thread after each burst of changes, comparing entry identities, so that the view gets
// exact row insertions and removals and a thousand appended rows cost a few updates.
// Window thread only (the list's notifications reach it through a CoalescedCall).

#include <QAbstractTableModel>
#include <memory>
#include <vector>

#include "collect/item_list.h"

namespace corvane::app {

class CoalescedCall;

class ItemListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  // The header texts and initial widths of the four columns.
  static constexpr int kColumnWidths[4] = {500, 100, 50, 100};
  static QString ColumnHeader(int column);

  // `list` must outlive the model.
  explicit ItemListModel(ItemList* list, QObject* parent = nullptr);
  ~ItemListModel() override;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // Brings the rows up to date with the list now.
  void Refresh();

  // The entry a view row shows (0 for none) and the view row of an entry (-1 when the view does
  // not show it): the view's rows are this model's copy, so the commands act on the entries the
  // user sees, whatever the list did meanwhile.
  EntryId EntryAt(int row) const;
  int RowOf(EntryId entry) const;
  // The cells the view shows for a row; four empty texts for none.
  ItemRow RowAt(int row) const;

 signals:
  // After the rows caught up with the list (the count label and the selection follow it).
  void Refreshed();

 private:
  ItemList* list_;
  std::vector<EntryId> ids_;
  std::vector<ItemRow> rows_;
  std::shared_ptr<CoalescedCall> refresh_;
  int subscription_ = 0;
};

}  // namespace corvane::app
