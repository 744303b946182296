#include "startup/list_keeper.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/activity_log.h"
#include "base/clock.h"
#include "base/encoding.h"
#include "base/files.h"
#include "collect/item_list.h"
#include "collect/list_file.h"
#include "support/test_support.h"
#include "text/time_text.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

// The number goes into both the title and the id, so different numbers give different rows: 3
// gives id 521000003.
ItemRow Entry(int n) {
  const std::string id = std::to_string(521000000 + n);
  return {"宝贝 " + std::to_string(n), "", "http://item.localhost/item.htm?id=" + id, id};
}

class ListKeeperTest : public ::testing::Test {
 protected:
  std::vector<ItemRow> Kept() const { return ParseListFile(ReadWholeFile(path_).value_or("")); }

  // Must be declared before path_, whose initializer uses it.
  testing_support::ScratchFolder scratch_{"corvane-keeper"};
  const fs::path path_ = scratch_.path() / "itemlist.txt";
  ItemList list_;
  ActivityLog log_;
  FixedClock clock_{1700000000000, 480};
};

TEST_F(ListKeeperTest, EveryChangeReachesTheFileAndTheNextRunRestoresIt) {
  {
    ListKeeper keeper(&list_, path_, &log_, &clock_);
    EXPECT_EQ(keeper.RestoreAndKeep(), 0);
    EXPECT_TRUE(log_.Lines().empty());
    // A burst from several threads, as a listing appends.
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([this, t] {
        for (int i = 0; i < 50; ++i) list_.Append(Entry(t * 50 + i));
      });
    }
    for (std::thread& thread : threads) thread.join();
    keeper.Flush();
    EXPECT_EQ(Kept(), list_.Rows());
    list_.DeleteEntries({list_.EntryRows()[0].first});
    // An import of the same rows with another price.
    std::vector<ItemRow> imported = list_.Rows();
    imported[0][kPriceColumn] = "12.50";
    list_.ReplaceAll(std::move(imported));
    keeper.Flush();
    EXPECT_EQ(Kept(), list_.Rows());
    // The last change before the keeper ends is written too.
    list_.DeleteEntries({list_.EntryRows()[0].first});
  }
  const std::vector<ItemRow> before = list_.Rows();
  EXPECT_EQ(Kept(), before);

  ItemList restored;
  ActivityLog log;
  ListKeeper keeper(&restored, path_, &log, &clock_);
  EXPECT_EQ(keeper.RestoreAndKeep(), 198);
  EXPECT_EQ(restored.Rows(), before);
  EXPECT_EQ(log.Lines(), std::vector<std::string>{LogTimeStamp(clock_) +
                                                  "  已恢复上次的宝贝列表：198 个宝贝\r\n"});
  // Clearing the list empties the kept file.
  restored.Clear();
  keeper.Flush();
  EXPECT_TRUE(Kept().empty());
}

TEST_F(ListKeeperTest, UnusableLinesAreCountedAndAFailedWriteIsLoggedOnce) {
  ASSERT_TRUE(ReplaceFileAtomically(
      path_, Utf8ToGbk("宝贝||521000001||||http://a\r\nbroken line\r\n宝贝2||||||http://b")));
  const fs::path blocked = scratch_.path() / "missing" / "itemlist.txt";
  {
    ListKeeper keeper(&list_, path_, &log_, &clock_);
    EXPECT_EQ(keeper.RestoreAndKeep(), 1);
    ASSERT_EQ(log_.Lines().size(), 1u);
    EXPECT_TRUE(log_.Lines()[0].ends_with("已恢复上次的宝贝列表：1 个宝贝（2 行无法使用）\r\n"))
        << log_.Lines()[0];
  }
  // A kept list that cannot be read is moved aside instead of being replaced at the next change.
  {
    // A folder in place of the file makes the name exist but the read fail.
    fs::remove(path_);
    fs::create_directory(path_);
    ItemList list;
    ActivityLog log;
    ListKeeper keeper(&list, path_, &log, &clock_);
    EXPECT_EQ(keeper.RestoreAndKeep(), 0);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find("上次的宝贝列表无法读取："), std::string::npos) << log.Lines()[0];
    // Moving the unreadable entry aside frees the path, so the next change can be written there.
    EXPECT_TRUE(fs::is_directory(path_.string() + ".unrestored"));
    list.Append(Entry(3));
    keeper.Flush();
    EXPECT_EQ(Kept(), list.Rows());
  }
  ItemList list;
  ActivityLog log;
  // The parent folder is missing, so both flushes fail, yet the log ends with a single line.
  ListKeeper keeper(&list, blocked, &log, &clock_);
  keeper.RestoreAndKeep();
  list.Append(Entry(1));
  keeper.Flush();
  list.Append(Entry(2));
  keeper.Flush();
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_TRUE(log.Lines()[0].find("宝贝列表无法保存：" + blocked.string()) != std::string::npos)
      << log.Lines()[0];
}

}  // namespace
}  // namespace corvane
