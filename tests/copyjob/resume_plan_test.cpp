#include "copyjob/resume_plan.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace corvane {
namespace {

using Entries = std::vector<std::pair<EntryId, ItemRow>>;

ItemRow Entry(const std::string& id) {
  return {"宝贝" + id, "1.00", "http://item.localhost/" + id, id};
}

// A finished row of the item, referring to the given picture files.
JournalRecord Row(const std::string& id, std::vector<std::string> pictures = {}) {
  return {id, "row " + id + "\r\n", std::move(pictures)};
}

JournalContents Journal(std::vector<JournalRecord> records, std::vector<ItemRow> entries = {},
                        bool damaged_tail = false) {
  JournalContents journal;
  journal.layout = 5;
  journal.entries_recorded = !entries.empty();
  journal.entries = std::move(entries);
  journal.records = std::move(records);
  journal.damaged_tail = damaged_tail;
  return journal;
}

struct PlanCase {
  const char* name;
  std::optional<JournalContents> journal;
  Entries entries;
  std::set<std::string> gone;  // picture files no longer there
  // Expected:
  std::vector<std::string> kept;  // item numbers of the kept rows
  std::vector<EntryId> skipped;
  std::vector<ItemRow> unmatched;
  int dropped;
  std::string log_line;
};

TEST(ResumePlanTest, TheJournalsRowsTakeTheirEntriesOutOfTheJob) {
  const Entries three = {{11, Entry("1")}, {12, Entry("2")}, {13, Entry("3")}};
  const PlanCase kCases[] = {
      {"no journal: from the beginning",
       std::nullopt,
       three,
       {},
       {},
       {},
       {},
       0,
       "  没有未完成的任务记录，从头开始"},
      {"each row takes the entry with its number",
       Journal({Row("2"), Row("1")}),
       three,
       {},
       {"2", "1"},
       {12, 11},
       {},
       0,
       "  继续未完成的任务：保留 2 个已完成的宝贝，还需复制 1 个宝贝"},
      {"a row whose picture is gone is copied again",
       Journal({Row("1", {"/p/a.tbi"}), Row("2", {"/p/b.tbi", "/p/c.tbi"})}),
       three,
       {"/p/c.tbi"},
       {"1"},
       {11},
       {},
       1,
       "  继续未完成的任务：保留 1 个已完成的宝贝，还需复制 2 个宝贝（1 "
       "个宝贝的图片已不在，重新复制）"},
      {"two entries of one number: the first in the list is taken, once per row",
       Journal({Row("7")}),
       {{21, Entry("7")}, {22, Entry("7")}},
       {},
       {"7"},
       {21},
       {},
       0,
       "  继续未完成的任务：保留 1 个已完成的宝贝，还需复制 1 个宝贝"},
      {"a row the list lacks keeps its recorded entry",
       Journal({Row("1"), Row("9")}, {Entry("1"), Entry("9")}),
       {{11, Entry("1")}},
       {},
       {"1", "9"},
       {11},
       {Entry("9")},
       0,
       "  继续未完成的任务：保留 2 个已完成的宝贝，还需复制 0 个宝贝"},
      {"a journal without entries gives the number alone",
       Journal({Row("9")}),
       {},
       {},
       {"9"},
       {},
       {ItemRow{"", "", "", "9"}},
       0,
       "  继续未完成的任务：保留 1 个已完成的宝贝，还需复制 0 个宝贝"},
      {"a cut tail is named",
       Journal({Row("1")}, {}, /*damaged_tail=*/true),
       three,
       {},
       {"1"},
       {11},
       {},
       0,
       "  继续未完成的任务：保留 1 个已完成的宝贝，还需复制 2 "
       "个宝贝（记录末尾不完整的部分已丢弃）"},
  };
  for (const PlanCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const ResumePlan plan = PlanResume(
        c.journal, 5, c.entries, [&](const std::string& path) { return c.gone.count(path) == 0; });
    EXPECT_EQ(plan.refusal, "");
    std::vector<std::string> kept;
    for (const JournalRecord& record : plan.kept) {
      kept.push_back(record.item_id);
      EXPECT_EQ(record.row, "row " + record.item_id + "\r\n");
    }
    EXPECT_EQ(kept, c.kept);
    EXPECT_EQ(plan.skipped, c.skipped);
    EXPECT_EQ(plan.unmatched, c.unmatched);
    EXPECT_EQ(plan.dropped, c.dropped);
    EXPECT_EQ(plan.log_line, c.log_line);
  }
}

TEST(ResumePlanTest, AJournalOfAnotherLayoutIsRefusedWithNothingTaken) {
  JournalContents journal = Journal({Row("1")});
  journal.layout = 4;
  const ResumePlan plan =
      PlanResume(journal, 5, {{11, Entry("1")}}, [](const std::string&) { return true; });
  EXPECT_EQ(plan.refusal, "任务记录是按 4.X 格式写的，当前设置为 5.X 格式，无法继续");
  EXPECT_TRUE(plan.kept.empty());
  EXPECT_TRUE(plan.skipped.empty());
  EXPECT_EQ(plan.log_line, "");
}

}  // namespace
}  // namespace corvane
