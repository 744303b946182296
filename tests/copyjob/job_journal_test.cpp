#include "copyjob/job_journal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/files.h"
#include "support/held_file.h"
#include "support/test_support.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

class JobJournalTest : public ::testing::Test {
 protected:
  void SetUp() override { path_ = JobJournal::PathFor((dir_ / "shop.csv").string()); }

  // Rows whose text looks like the journal's own framing must not confuse the reader.
  std::vector<JournalRecord> Records() const {
    return {
        {"521000001", "|*|宝贝 1|*|,10.00\r\n", {(dir_ / "shop/a.tbi").string()}},
        {"521000002", "R 12 abc\nfake frame\r\n", {}},
        {"521000003", "描述\r\n<P>第二行</P>\r\n", {"/x/1:2.tbi", "/x/b c.jpg"}},
    };
  }

  // Entries whose cells hold the framing's own marks, a line break and an empty address.
  static std::vector<ItemRow> Entries() {
    return {{"宝贝 1", "10.00", "http://item.localhost/item.htm?id=521000001", "521000001"},
            {"3:a\nR 1 x", "", "", "521000002"},
            {"宝贝 3", "", "http://item.localhost/item.htm?id=521000003", "521000003"}};
  }

  testing_support::ScratchFolder scratch_{"corvane-journal"};
  const fs::path dir_ = scratch_.path();
  std::string path_;
};

TEST_F(JobJournalTest, RecordsReadBackAsTheyWereAppended) {
  const std::vector<JournalRecord> records = Records();
  JobJournal journal;
  std::string error;
  ASSERT_TRUE(journal.Open(path_, 4, Entries(), {records[0]}, &error)) << error;
  ASSERT_TRUE(journal.Append(records[1], &error)) << error;
  ASSERT_TRUE(journal.Append(records[2], &error)) << error;
  journal.Close();

  const std::optional<JournalContents> contents = JobJournal::Read(path_);
  ASSERT_TRUE(contents.has_value());
  EXPECT_EQ(contents->layout, 4);
  EXPECT_FALSE(contents->damaged_tail);
  EXPECT_TRUE(contents->entries_recorded);
  EXPECT_EQ(contents->entries, Entries());
  EXPECT_EQ(contents->records, records);

  // A new journal over the old one keeps only what it is given.
  ASSERT_TRUE(journal.Open(path_, 5, {}, {}, &error)) << error;
  EXPECT_TRUE(JobJournal::Read(path_)->records.empty());
  EXPECT_TRUE(JobJournal::Read(path_)->entries_recorded);
  EXPECT_TRUE(JobJournal::Read(path_)->entries.empty());
  EXPECT_TRUE(journal.Remove(&error)) << error;
  EXPECT_FALSE(fs::exists(path_));
}

TEST_F(JobJournalTest, ARecordCutShortOrChangedEndsTheReadingAndKeepsTheOnesBefore) {
  const std::vector<JournalRecord> records = Records();
  JobJournal journal;
  std::string error;
  ASSERT_TRUE(journal.Open(path_, 5, Entries(), {records[0], records[1]}, &error)) << error;
  const size_t whole_two = fs::file_size(path_);
  ASSERT_TRUE(journal.Append(records[2], &error)) << error;
  journal.Close();
  const std::string bytes = *ReadWholeFile(path_);

  // A kill can cut the last record at any byte.
  for (size_t cut = whole_two + 1; cut < bytes.size(); ++cut) {
    ASSERT_TRUE(ReplaceFileAtomically(path_, bytes.substr(0, cut)));
    const std::optional<JournalContents> contents = JobJournal::Read(path_);
    ASSERT_TRUE(contents.has_value()) << cut;
    EXPECT_TRUE(contents->damaged_tail) << cut;
    EXPECT_EQ(contents->entries, Entries()) << cut;
    EXPECT_EQ(contents->records, (std::vector<JournalRecord>{records[0], records[1]})) << cut;
  }
  // A changed byte inside the last record fails its checksum.
  std::string changed = bytes;
  changed[bytes.size() - 3] ^= 0x20;
  ASSERT_TRUE(ReplaceFileAtomically(path_, changed));
  EXPECT_EQ(JobJournal::Read(path_)->records.size(), 2u);
}

TEST_F(JobJournalTest, AJournalWithoutEntriesIsStillReadWithItsRows) {
  // The first journal version held rows only.
  const JournalRecord record{"521000001", "row\r\n", {"/x/a.tbi"}};
  // Its row frames are today's: build one through a current journal and put the old head on.
  JobJournal journal;
  std::string error;
  ASSERT_TRUE(journal.Open(path_, 4, {}, {record}, &error)) << error;
  journal.Close();
  const std::string bytes = *ReadWholeFile(path_);
  const size_t rows = bytes.find("\nR ") + 1;
  ASSERT_TRUE(ReplaceFileAtomically(path_, "corvane-journal 1 layout 4\n" + bytes.substr(rows)));
  const std::optional<JournalContents> contents = JobJournal::Read(path_);
  ASSERT_TRUE(contents.has_value());
  EXPECT_FALSE(contents->entries_recorded);
  EXPECT_TRUE(contents->entries.empty());
  EXPECT_EQ(contents->records, std::vector<JournalRecord>{record});
  EXPECT_FALSE(contents->damaged_tail);

  // A damaged entries frame leaves nothing after it to trust.
  std::string damaged = bytes;
  damaged[bytes.find("E ") + 2] = '9';
  ASSERT_TRUE(ReplaceFileAtomically(path_, damaged));
  EXPECT_TRUE(JobJournal::Read(path_)->damaged_tail);
  EXPECT_TRUE(JobJournal::Read(path_)->records.empty());
}

// A virus scanner, a backup tool or a search indexer reads a file the moment it changes, and a
// program that shows a job's progress reads the journal over and over; for the moment they have
// it open, Windows refuses to rename over it and to delete it.
TEST_F(JobJournalTest, AnotherProgramReadingTheJournalForAMomentDelaysNoneOfItsWrites) {
  const std::vector<JournalRecord> records = Records();
  JobJournal journal;
  std::string error;
  ASSERT_TRUE(journal.Open(path_, 4, Entries(), {records[0]}, &error)) << error;
  // A row is added, a new job's journal replaces this one and is then deleted, each while
  // another program has the journal open and lets go of it a moment later.
  enum class Step { kAppend, kReplace, kRemove };
  for (const Step step : {Step::kAppend, Step::kReplace, Step::kRemove}) {
    SCOPED_TRACE(static_cast<int>(step));
    testing_support::HeldFile reader(path_);
    ASSERT_TRUE(reader.is_open());
    std::thread lets_go([&reader] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      reader.Release();
    });
    bool done = false;
    switch (step) {
      case Step::kAppend:
        done = journal.Append(records[1], &error);
        break;
      case Step::kReplace:
        done = journal.Open(path_, 5, Entries(), {records[2]}, &error);
        break;
      case Step::kRemove:
        done = journal.Remove(&error);
        break;
    }
    lets_go.join();
    EXPECT_TRUE(done) << error;
    if (step != Step::kRemove) {
      const std::vector<JournalRecord> expected =
          step == Step::kAppend ? std::vector<JournalRecord>{records[0], records[1]}
                                : std::vector<JournalRecord>{records[2]};
      EXPECT_EQ(JobJournal::Read(path_)->records, expected);
    }
  }
  EXPECT_FALSE(fs::exists(path_));
}

// A reader that does not let go: replacing or deleting the journal fails with the system's reason
// after a short wait, nothing half-written is left, and the journal the job could not replace is
// still removed once the reader is gone, so that it never offers a job that has ended.
TEST_F(JobJournalTest, AJournalHeldOpenThroughoutFailsWithAReasonAndIsRemovedWhenReleased) {
  const std::vector<JournalRecord> records = Records();
  JobJournal old_job;
  std::string error;
  ASSERT_TRUE(old_job.Open(path_, 4, Entries(), {records[0]}, &error)) << error;
  old_job.Close();
  const std::string old_bytes = *ReadWholeFile(path_);

  testing_support::HeldFile reader(path_);
  ASSERT_TRUE(reader.is_open());
  JobJournal journal;
  error.clear();
  const bool opened = journal.Open(path_, 4, Entries(), {}, &error);
  std::string remove_error;
  const bool removed = journal.Remove(&remove_error);
  if (testing_support::HeldFile::RefusesReplacement()) {
    EXPECT_FALSE(opened);
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(journal.Append(records[1], &error));
    EXPECT_FALSE(removed);
    EXPECT_FALSE(remove_error.empty());
    EXPECT_EQ(ReadWholeFile(path_), old_bytes);
  } else {
    EXPECT_TRUE(opened) << error;
    EXPECT_TRUE(removed) << remove_error;
  }
  reader.Release();
  EXPECT_TRUE(journal.Remove(&remove_error)) << remove_error;
  EXPECT_FALSE(fs::exists(path_));
  // No temporary file of the refused replacement stays behind.
  EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(JobJournalTest, OtherFilesAreNoJournal) {
  for (const std::string text : {"", "宝贝名称,宝贝类目\r\n", "corvane-journal 1 layout 7\n"}) {
    ASSERT_TRUE(ReplaceFileAtomically(path_, text));
    EXPECT_FALSE(JobJournal::Read(path_).has_value()) << text;
  }
  EXPECT_FALSE(JobJournal::Read((dir_ / "missing.journal").string()).has_value());
}

}  // namespace
}  // namespace corvane
