#include "app/item_list_model.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "app_fixture.h"

namespace corvane::app {
namespace {

// The model's rows, read through the model interface.
std::vector<ItemRow> ModelRows(const ItemListModel& model) {
  std::vector<ItemRow> rows;
  for (int r = 0; r < model.rowCount(); ++r) {
    ItemRow row;
    for (int c = 0; c < 4; ++c) row[c] = model.index(r, c).data().toString().toStdString();
    rows.push_back(row);
  }
  return rows;
}

TEST(ItemListModelTest, HasTheFourColumns) {
  ItemList list;
  ItemListModel model(&list);
  EXPECT_EQ(model.columnCount(), 4);
  QStringList headers;
  for (int c = 0; c < 4; ++c)
    headers << model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
  EXPECT_EQ(headers, QStringList({QString::fromUtf8("名称"), QString::fromUtf8("价格"),
                                  QString::fromUtf8("宝贝地址"), QStringLiteral("ID")}));
}

TEST(ItemListModelTest, NamesReadAsThePageShowsThemWhileTheListKeepsItsBytes) {
  ItemList list;
  list.Append({"H&amp;M 风格 &#174;", "9.90", "http://item.localhost/item.htm?id=1&amp;x=2", "1"});
  ItemListModel model(&list);
  EXPECT_EQ(model.index(0, kNameColumn).data().toString(), QString::fromUtf8("H&M 风格 ®"));
  EXPECT_EQ(model.index(0, kAddressColumn).data().toString().toStdString(),
            "http://item.localhost/item.htm?id=1&amp;x=2");
  EXPECT_EQ(list.Rows()[0][kNameColumn], "H&amp;M 风格 &#174;");
}

TEST(ItemListModelTest, CatchesUpWithChangesFromOtherThreadsRowForRow) {
  ItemList list;
  for (int i = 0; i < 20; ++i) list.Append({"old" + std::to_string(i), "", "", ""});
  ItemListModel model(&list);
  int inserted = 0, removed = 0, resets = 0;
  QObject::connect(&model, &QAbstractItemModel::rowsInserted,
                   [&](const QModelIndex&, int first, int last) { inserted += last - first + 1; });
  QObject::connect(&model, &QAbstractItemModel::rowsRemoved,
                   [&](const QModelIndex&, int first, int last) { removed += last - first + 1; });
  QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });

  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t) {
    threads.emplace_back([&list, t] {
      for (int i = 0; i < 300; ++i) list.Append({std::to_string(t), std::to_string(i), "", ""});
    });
  }
  threads.emplace_back([&list] {
    // Old rows leave from the top.
    for (int i = 0; i < 10; ++i) list.DeleteEntries({list.EntryRows()[0].first});
  });
  for (std::thread& thread : threads) thread.join();

  ASSERT_TRUE(PumpUntil([&] { return model.rowCount() == list.RowCount(); }));
  PumpFor(std::chrono::milliseconds(20));
  EXPECT_EQ(ModelRows(model), list.Rows());
  EXPECT_EQ(inserted, 900);
  EXPECT_EQ(removed, 10);
  EXPECT_EQ(resets, 0);

  list.Clear();
  list.Append({"new", "", "", ""});
  ASSERT_TRUE(PumpUntil([&] { return model.rowCount() == 1; }));
  EXPECT_EQ(ModelRows(model), list.Rows());
}

TEST(ItemListModelTest, ANotificationAfterTheModelIsGoneDoesNothing) {
  ItemList list;
  auto model = std::make_unique<ItemListModel>(&list);
  list.Append({"a", "", "", ""});  // a refresh is queued
  // The model goes while its refresh is still queued; pumping then has to pass over it, and the
  // next append has no model to tell.
  model.reset();
  PumpFor(std::chrono::milliseconds(20));
  list.Append({"b", "", "", ""});
  EXPECT_EQ(list.RowCount(), 2);
}

}  // namespace
}  // namespace corvane::app
