#include "collect/item_list.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace corvane {
namespace {

using ::testing::ElementsAre;
using Change = ItemList::Change;

ItemRow Item(std::string name, std::string id) {
  return {std::move(name), "", "https://item.localhost/" + id, id};
}

// The item numbers of all rows, in order.
std::vector<std::string> Ids(const ItemList& list) {
  std::vector<std::string> ids;
  for (const ItemRow& row : list.Rows()) ids.push_back(row[kIdColumn]);
  return ids;
}

TEST(ItemListTest, CellsOutsideTheListReadAsEmptyAndCannotBeSet) {
  ItemList list;
  list.Append({"鞋", "12.50", "https://item.localhost/1", "1"});
  EXPECT_EQ(list.Cell(0, kPriceColumn), "12.50");
  const std::pair<int, int> outside[] = {{-1, 0}, {1, 0}, {0, -1}, {0, 4}};
  for (const auto& [row, column] : outside) {
    SCOPED_TRACE(std::to_string(row) + "," + std::to_string(column));
    EXPECT_EQ(list.Cell(row, column), "");
    EXPECT_FALSE(list.SetCell(row, column, "x"));
  }
  EXPECT_EQ(list.Row(3), ItemRow{});
  EXPECT_FALSE(list.DeleteAt(1));
  EXPECT_EQ(list.RowCount(), 1);
}

TEST(ItemListTest, DeletingARowMovesTheSelectionAndCurrentRowAfterIt) {
  ItemList list;
  for (const char* id : {"0", "1", "2", "3", "4"}) list.Append(Item("n", id));
  for (int row : {1, 3, 4}) list.AddToSelection(row);
  list.SetCurrentRow(3);

  ASSERT_TRUE(list.DeleteAt(2));
  EXPECT_THAT(list.SelectedRows(), ElementsAre(1, 2, 3));
  EXPECT_EQ(list.CurrentRow(), 2);
  EXPECT_EQ(list.Cell(2, kIdColumn), "3");

  ASSERT_TRUE(list.DeleteAt(2));  // the current row itself
  EXPECT_THAT(list.SelectedRows(), ElementsAre(1, 2));
  EXPECT_EQ(list.CurrentRow(), std::nullopt);
  EXPECT_THAT(Ids(list), ElementsAre("0", "1", "4"));
}

TEST(ItemListTest, DeleteSelectedDeletesTheSelectedRowNotAnEarlierOneWithTheSameName) {
  ItemList list;
  list.Append(Item("Red Shoe", "1"));
  list.Append(Item("other", "2"));
  list.Append(Item("red shoe", "3"));
  list.Append(Item("last", "4"));
  list.AddToSelection(2);
  list.SetCurrentRow(3);

  EXPECT_EQ(list.DeleteSelected(), 1);

  EXPECT_THAT(Ids(list), ElementsAre("1", "2", "4"));
  EXPECT_TRUE(list.SelectedRows().empty());
  EXPECT_EQ(list.CurrentRow(), 2);
}

TEST(ItemListTest, DeleteSelectedRemovesScatteredRowsAndKeepsTheOthersInOrder) {
  ItemList list;
  for (int i = 0; i < 8; ++i) list.Append(Item("n", std::to_string(i)));
  for (int row : {0, 3, 4, 7}) list.AddToSelection(row);
  list.SetCurrentRow(4);

  EXPECT_EQ(list.DeleteSelected(), 4);

  EXPECT_THAT(Ids(list), ElementsAre("1", "2", "5", "6"));
  EXPECT_EQ(list.CurrentRow(), std::nullopt);
  EXPECT_EQ(list.DeleteSelected(), 0);
}

TEST(ItemListTest, FindByNameIgnoresOnlyAsciiLetterCase) {
  ItemList list;
  list.Append(Item("Ab鞋", "1"));
  list.Append(Item("ab鞋", "2"));
  list.Append(Item("ÄB", "3"));
  EXPECT_EQ(list.FindByName("aB鞋"), 0);
  EXPECT_EQ(list.FindByName("äb"), std::nullopt);
  EXPECT_EQ(list.FindByName("ÄB"), 2);
  EXPECT_EQ(list.FindByName("ab"), std::nullopt);
}

TEST(ItemListTest, SelectionAndCurrentRowIgnoreRowsThatDoNotExist) {
  ItemList list;
  list.Append(Item("a", "1"));
  list.AddToSelection(1);
  list.AddToSelection(-1);
  EXPECT_TRUE(list.SelectedRows().empty());
  list.SetCurrentRow(0);
  list.SetCurrentRow(5);
  EXPECT_EQ(list.CurrentRow(), std::nullopt);
}

TEST(ItemListTest, ClearRemovesRowsSelectionAndCurrentRow) {
  ItemList list;
  list.Append(Item("a", "1"));
  list.Append(Item("b", "2"));
  list.AddToSelection(1);
  list.SetCurrentRow(0);
  list.Clear();
  EXPECT_EQ(list.RowCount(), 0);
  EXPECT_TRUE(list.SelectedRows().empty());
  EXPECT_EQ(list.CurrentRow(), std::nullopt);
  // A later row 1 is not selected by the old selection.
  list.Append(Item("c", "3"));
  list.Append(Item("d", "4"));
  EXPECT_TRUE(list.SelectedRows().empty());
}

TEST(ItemListTest, SubscribersSeeEachChangeAfterItIsMadeAndMayReadTheList) {
  ItemList list;
  std::vector<std::pair<Change, int>> seen;
  std::vector<int> counts;
  list.Subscribe([&](Change change, int row) {
    seen.emplace_back(change, row);
    counts.push_back(list.RowCount());  // would deadlock if called under the lock
  });

  for (const char* id : {"1", "2", "3"}) list.Append(Item("n", id));
  list.SetCell(1, kPriceColumn, "9");
  list.AddToSelection(0);
  list.AddToSelection(2);
  list.DeleteSelected();
  list.Clear();

  EXPECT_THAT(seen, ElementsAre(std::pair(Change::kAppended, 0), std::pair(Change::kAppended, 1),
                                std::pair(Change::kAppended, 2), std::pair(Change::kCellChanged, 1),
                                std::pair(Change::kSelection, 0), std::pair(Change::kSelection, 2),
                                std::pair(Change::kRemoved, 2), std::pair(Change::kRemoved, 0),
                                std::pair(Change::kCleared, -1)));
  EXPECT_THAT(counts, ElementsAre(1, 2, 3, 3, 3, 3, 1, 1, 0));
}

TEST(ItemListTest, AChangeMadeByASubscriberReachesEverySubscriberAfterTheCurrentOne) {
  ItemList list;
  std::vector<std::string> seen;
  list.Subscribe([&](Change change, int row) {
    seen.push_back("first " + std::to_string(static_cast<int>(change)) + "@" + std::to_string(row));
    if (change == Change::kAppended) list.AddToSelection(row);
  });
  const int second = list.Subscribe([&](Change change, int row) {
    seen.push_back("second " + std::to_string(static_cast<int>(change)) + "@" +
                   std::to_string(row));
  });

  list.Append(Item("a", "1"));
  list.Unsubscribe(second);
  list.SetCell(0, kNameColumn, "b");

  EXPECT_THAT(seen, ElementsAre("first 0@0", "second 0@0", "first 4@0", "second 4@0", "first 1@0"));
  EXPECT_THAT(list.SelectedRows(), ElementsAre(0));
}

TEST(ItemListTest, AppendsAndSelectionsFromSeveralThreadsAreAllKeptAndPublishedInOrder) {
  constexpr int kThreads = 4;
  constexpr int kPerThread = 400;
  ItemList list;
  std::mutex seen_mutex;
  std::vector<int> appended_rows;
  list.Subscribe([&](Change change, int row) {
    std::scoped_lock lock(seen_mutex);
    if (change == Change::kAppended) appended_rows.push_back(row);
  });

  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&list, t] {
      for (int i = 0; i < kPerThread; ++i) {
        const int row = list.Append(Item("t" + std::to_string(t), std::to_string(i)));
        if (i % 2 == 0) list.AddToSelection(row);
        list.Cell(row / 2, kIdColumn);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  ASSERT_EQ(list.RowCount(), kThreads * kPerThread);
  // Each thread's rows are in its own order; every selected row is one its thread selected.
  std::vector<int> next(kThreads, 0);
  for (const ItemRow& row : list.Rows()) {
    const int t = std::stoi(row[kNameColumn].substr(1));
    EXPECT_EQ(row[kIdColumn], std::to_string(next[t]++));
  }
  const std::vector<int> selected = list.SelectedRows();
  EXPECT_EQ(selected.size(), static_cast<size_t>(kThreads * kPerThread / 2));
  for (int row : selected) EXPECT_EQ(std::stoi(list.Cell(row, kIdColumn)) % 2, 0) << row;
  // Appends are published in the order they were made, whichever thread made them.
  std::scoped_lock lock(seen_mutex);
  ASSERT_EQ(appended_rows.size(), static_cast<size_t>(kThreads * kPerThread));
  for (int i = 0; i < kThreads * kPerThread; ++i) ASSERT_EQ(appended_rows[i], i);
}

TEST(ItemListTest, AnEntryKeepsItsIdentityWhileRowsBeforeItComeAndGo) {
  ItemList list;
  list.Append(Item("a", "1"));
  list.Append(Item("b", "2"));
  list.Append(Item("c", "3"));
  const EntryId b = list.EntryAt(1);
  const EntryId c = list.EntryAt(2);
  ASSERT_NE(b, 0u);

  list.DeleteAt(0);
  EXPECT_EQ(list.EntryRow(b), Item("b", "2"));
  EXPECT_TRUE(list.SelectEntry(c));
  EXPECT_THAT(list.SelectedRows(), ElementsAre(1));

  // A cleared list holds none of the old entries, and new rows never take an old identity.
  list.Clear();
  list.Append(Item("b", "2"));
  EXPECT_EQ(list.EntryRow(b), std::nullopt);
  EXPECT_FALSE(list.SelectEntry(b));
  EXPECT_NE(list.EntryAt(0), b);
  EXPECT_NE(list.EntryAt(0), c);
}

// An import replaces the list while a listing appends on another thread: the imported rows stand
// together in their order, the listing's rows come wholly after them (or went with the old
// list), and subscribers hear of the import once.
TEST(ItemListTest, ReplaceAllSwapsEveryRowInOneStepThatNoAppendInterleaves) {
  ItemList list;
  for (const char* id : {"1", "2"}) list.Append(Item("old", id));
  const EntryId old_first = list.EntryAt(0);
  list.AddToSelection(1);
  list.SetCurrentRow(0);
  std::mutex seen_mutex;
  std::vector<int> replaced_rows;
  list.Subscribe([&](Change change, int row) {
    std::scoped_lock lock(seen_mutex);
    if (change == Change::kReplaced) replaced_rows.push_back(row);
  });

  std::vector<ItemRow> imported;
  for (int i = 0; i < 500; ++i) imported.push_back(Item("imported", std::to_string(i)));
  std::thread listing([&list] {
    for (int i = 0; i < 2000; ++i) list.Append(Item("listed", std::to_string(i)));
  });
  list.ReplaceAll(imported);
  listing.join();

  const std::vector<ItemRow> rows = list.Rows();
  ASSERT_GE(rows.size(), imported.size());
  EXPECT_EQ(std::vector<ItemRow>(rows.begin(),
                                 rows.begin() + static_cast<std::ptrdiff_t>(imported.size())),
            imported);
  for (size_t i = imported.size(); i < rows.size(); ++i) {
    ASSERT_EQ(rows[i][kNameColumn], "listed") << i;
    if (i > imported.size()) {
      EXPECT_EQ(std::stoi(rows[i][kIdColumn]), std::stoi(rows[i - 1][kIdColumn]) + 1) << i;
    }
  }
  EXPECT_EQ(list.EntryRow(old_first), std::nullopt);
  EXPECT_TRUE(list.SelectedRows().empty());
  EXPECT_EQ(list.CurrentRow(), std::nullopt);
  std::scoped_lock lock(seen_mutex);
  EXPECT_THAT(replaced_rows, ElementsAre(-1));
}

TEST(ItemListTest, DeleteEntriesRemovesOnlyThoseStillThereAndKeepsTheSelection) {
  ItemList list;
  for (const char* id : {"1", "2", "3", "4", "5"}) list.Append(Item(id, id));
  const std::vector<EntryId> entries = list.Entries();
  list.AddToSelection(4);
  list.DeleteAt(1);  // the user deletes "2"
  std::vector<std::pair<Change, int>> changes;
  list.Subscribe([&](Change change, int row) { changes.emplace_back(change, row); });

  EXPECT_EQ(list.DeleteEntries({entries[0], entries[1], entries[3]}), 2);
  EXPECT_EQ(Ids(list), (std::vector<std::string>{"3", "5"}));
  EXPECT_THAT(list.SelectedRows(), ElementsAre(1));
  EXPECT_THAT(changes, ElementsAre(std::pair{Change::kRemoved, 2}, std::pair{Change::kRemoved, 0}));
  const auto rows = list.EntryRows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], std::pair(entries[2], Item("3", "3")));
  EXPECT_EQ(rows[1], std::pair(entries[4], Item("5", "5")));
}

}  // namespace
}  // namespace corvane
