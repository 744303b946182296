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

// The price is left empty, and the number also ends the address, so rows with different numbers
// are never equal.
ItemRow Item(std::string name, std::string id) {
  return {std::move(name), "", "https://item.localhost/" + id, id};
}

// The item numbers of all rows, in order.
std::vector<std::string> Ids(const ItemList& list) {
  std::vector<std::string> ids;
  for (const ItemRow& row : list.Rows()) ids.push_back(row[kIdColumn]);
  return ids;
}

TEST(ItemListTest, ARowOutsideTheListReadsAsEmptyAndAnEntryThatIsGoneChangesNothing) {
  ItemList list;
  const EntryId shoe = list.Append({"鞋", "12.50", "https://item.localhost/1", "1"});
  EXPECT_EQ(list.Row(0)[kPriceColumn], "12.50");
  EXPECT_EQ(list.Row(-1), ItemRow{});
  EXPECT_EQ(list.Row(1), ItemRow{});
  // 0 is no entry, and an entry is never given twice.
  EXPECT_FALSE(list.SelectEntry(0));
  EXPECT_FALSE(list.SelectEntry(shoe + 1));
  EXPECT_EQ(list.DeleteEntries({0, shoe + 1}), 0);
  EXPECT_TRUE(list.SelectedEntries().empty());
  EXPECT_EQ(list.RowCount(), 1);
}

TEST(ItemListTest, DeletingEntriesKeepsTheSelectionOnTheEntriesThatStay) {
  ItemList list;
  std::vector<EntryId> entries;
  for (const char* id : {"0", "1", "2", "3", "4"}) entries.push_back(list.Append(Item("n", id)));
  for (int row : {1, 3, 4}) list.SelectEntry(entries[row]);

  ASSERT_EQ(list.DeleteEntries({entries[2]}), 1);
  EXPECT_THAT(list.SelectedEntries(), ElementsAre(entries[1], entries[3], entries[4]));
  EXPECT_EQ(list.Row(2)[kIdColumn], "3");

  ASSERT_EQ(list.DeleteEntries({entries[3]}), 1);  // a selected entry itself
  EXPECT_THAT(list.SelectedEntries(), ElementsAre(entries[1], entries[4]));
  EXPECT_THAT(Ids(list), ElementsAre("0", "1", "4"));
}

TEST(ItemListTest, DeletingAnEntryDeletesItsRowNotAnEarlierOneWithTheSameName) {
  ItemList list;
  list.Append(Item("Red Shoe", "1"));
  list.Append(Item("other", "2"));
  const EntryId second_shoe = list.Append(Item("Red Shoe", "3"));
  list.Append(Item("last", "4"));

  EXPECT_EQ(list.DeleteEntries({second_shoe}), 1);

  EXPECT_THAT(Ids(list), ElementsAre("1", "2", "4"));
}

TEST(ItemListTest, DeletingScatteredEntriesKeepsTheOthersInOrder) {
  ItemList list;
  std::vector<EntryId> entries;
  for (int i = 0; i < 8; ++i) entries.push_back(list.Append(Item("n", std::to_string(i))));
  const std::vector<EntryId> doomed = {entries[7], entries[0], entries[4], entries[3]};

  EXPECT_EQ(list.DeleteEntries(doomed), 4);

  EXPECT_THAT(Ids(list), ElementsAre("1", "2", "5", "6"));
  EXPECT_EQ(list.DeleteEntries(doomed), 0);
}

TEST(ItemListTest, ClearRemovesRowsAndSelection) {
  ItemList list;
  list.Append(Item("a", "1"));
  list.SelectEntry(list.Append(Item("b", "2")));
  list.Clear();
  EXPECT_EQ(list.RowCount(), 0);
  EXPECT_TRUE(list.SelectedEntries().empty());
  // A later row 1 is not selected by the old selection.
  list.Append(Item("c", "3"));
  list.Append(Item("d", "4"));
  EXPECT_TRUE(list.SelectedEntries().empty());
}

TEST(ItemListTest, SubscribersSeeEachChangeAfterItIsMadeAndMayReadTheList) {
  ItemList list;
  std::vector<std::pair<Change, int>> seen;
  std::vector<int> counts;
  list.Subscribe([&](Change change, int row) {
    seen.emplace_back(change, row);
    counts.push_back(list.RowCount());  // would deadlock if called under the lock
  });

  std::vector<EntryId> entries;
  for (const char* id : {"1", "2", "3"}) entries.push_back(list.Append(Item("n", id)));
  list.SelectEntry(entries[0]);
  list.SelectEntry(entries[2]);
  list.DeleteEntries(list.SelectedEntries());
  list.Clear();

  EXPECT_THAT(seen, ElementsAre(std::pair(Change::kAppended, 0), std::pair(Change::kAppended, 1),
                                std::pair(Change::kAppended, 2), std::pair(Change::kSelection, 0),
                                std::pair(Change::kSelection, 2), std::pair(Change::kRemoved, 2),
                                std::pair(Change::kRemoved, 0), std::pair(Change::kCleared, -1)));
  EXPECT_THAT(counts, ElementsAre(1, 2, 3, 3, 3, 1, 1, 0));
}

TEST(ItemListTest, AChangeMadeByASubscriberReachesEverySubscriberAfterTheCurrentOne) {
  ItemList list;
  std::vector<std::string> seen;
  list.Subscribe([&](Change change, int row) {
    seen.push_back("first " + std::to_string(static_cast<int>(change)) + "@" + std::to_string(row));
    if (change == Change::kAppended) list.SelectEntry(list.EntryRows()[row].first);
  });
  const int second = list.Subscribe([&](Change change, int row) {
    seen.push_back("second " + std::to_string(static_cast<int>(change)) + "@" +
                   std::to_string(row));
  });

  const EntryId a = list.Append(Item("a", "1"));
  list.Unsubscribe(second);
  const EntryId b = list.Append(Item("b", "2"));

  // 0 is kAppended, 3 kSelection.
  EXPECT_THAT(seen, ElementsAre("first 0@0", "second 0@0", "first 3@0", "second 3@0", "first 0@1",
                                "first 3@1"));
  EXPECT_THAT(list.SelectedEntries(), ElementsAre(a, b));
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
        const EntryId entry = list.Append(Item("t" + std::to_string(t), std::to_string(i)));
        if (i % 2 == 0) list.SelectEntry(entry);
        list.EntryRow(entry);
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
  const std::vector<EntryId> selected = list.SelectedEntries();
  EXPECT_EQ(selected.size(), static_cast<size_t>(kThreads * kPerThread / 2));
  for (EntryId entry : selected) {
    EXPECT_EQ(std::stoi(list.EntryRow(entry).value_or(ItemRow{})[kIdColumn]) % 2, 0) << entry;
  }
  // Appends are published in the order they were made, whichever thread made them.
  std::scoped_lock lock(seen_mutex);
  ASSERT_EQ(appended_rows.size(), static_cast<size_t>(kThreads * kPerThread));
  for (int i = 0; i < kThreads * kPerThread; ++i) ASSERT_EQ(appended_rows[i], i);
}

TEST(ItemListTest, AnEntryKeepsItsIdentityWhileRowsBeforeItComeAndGo) {
  ItemList list;
  const EntryId a = list.Append(Item("a", "1"));
  const EntryId b = list.Append(Item("b", "2"));
  const EntryId c = list.Append(Item("c", "3"));
  ASSERT_NE(b, 0u);

  list.DeleteEntries({a});
  EXPECT_EQ(list.EntryRow(b), Item("b", "2"));
  EXPECT_TRUE(list.SelectEntry(c));
  EXPECT_THAT(list.SelectedEntries(), ElementsAre(c));
  EXPECT_EQ(list.EntryRows()[1].first, c);

  // A cleared list holds none of the old entries, and new rows never take an old identity.
  list.Clear();
  const EntryId again = list.Append(Item("b", "2"));
  EXPECT_EQ(list.EntryRow(b), std::nullopt);
  EXPECT_FALSE(list.SelectEntry(b));
  EXPECT_NE(again, a);
  EXPECT_NE(again, b);
  EXPECT_NE(again, c);
}

// An import replaces the list while a listing appends on another thread: the imported rows stand
// together in their order, the listing's rows come wholly after them (or went with the old
// list), and subscribers hear of the import once.
TEST(ItemListTest, ReplaceAllSwapsEveryRowInOneStepThatNoAppendInterleaves) {
  ItemList list;
  const EntryId old_first = list.Append(Item("old", "1"));
  list.SelectEntry(list.Append(Item("old", "2")));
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
  EXPECT_TRUE(list.SelectedEntries().empty());
  std::scoped_lock lock(seen_mutex);
  EXPECT_THAT(replaced_rows, ElementsAre(-1));
}

TEST(ItemListTest, DeleteEntriesRemovesOnlyThoseStillThereAndKeepsTheSelection) {
  ItemList list;
  std::vector<EntryId> entries;
  for (const char* id : {"1", "2", "3", "4", "5"}) entries.push_back(list.Append(Item(id, id)));
  list.SelectEntry(entries[4]);
  list.DeleteEntries({entries[1]});  // the user deletes "2"
  std::vector<std::pair<Change, int>> changes;
  list.Subscribe([&](Change change, int row) { changes.emplace_back(change, row); });

  EXPECT_EQ(list.DeleteEntries({entries[0], entries[1], entries[3]}), 2);
  EXPECT_EQ(Ids(list), (std::vector<std::string>{"3", "5"}));
  EXPECT_THAT(list.SelectedEntries(), ElementsAre(entries[4]));
  EXPECT_THAT(changes, ElementsAre(std::pair{Change::kRemoved, 2}, std::pair{Change::kRemoved, 0}));
  const auto rows = list.EntryRows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], std::pair(entries[2], Item("3", "3")));
  EXPECT_EQ(rows[1], std::pair(entries[4], Item("5", "5")));
}

}  // namespace
}  // namespace corvane
