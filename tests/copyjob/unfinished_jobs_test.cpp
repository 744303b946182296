#include "copyjob/unfinished_jobs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/files.h"
#include "copyjob/job_journal.h"
#include "copyjob/package_lock.h"
#include "copyjob/unfinished_job_paths.h"
#include "support/test_support.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

ItemRow Entry(const std::string& id) { return {"宝贝" + id, "9.90", "http://i/" + id, id}; }

class UnfinishedJobsTest : public ::testing::Test {
 protected:
  // A journal for the package with the entries and one finished row per item number given.
  void WriteJournal(const std::string& package, const std::vector<ItemRow>& entries,
                    const std::vector<std::string>& finished) {
    std::vector<JournalRecord> records;
    for (const std::string& id : finished) records.push_back({id, "row " + id + "\r\n", {}});
    JobJournal journal;
    std::string error;
    ASSERT_TRUE(journal.Open(JobJournal::PathFor(Package(package)), 5, entries, records, &error))
        << error;
    journal.Close();
  }
  // In the system's own spelling (backslashes on Windows), as the folder scan gives paths.
  std::string Package(const std::string& name) const {
    return (dir_ / fs::path(name).make_preferred()).string();
  }

  testing_support::ScratchFolder scratch_{"corvane-unfinished"};
  const fs::path dir_ = scratch_.path();
};

TEST_F(UnfinishedJobsTest, EachJournalInTheFolderIsAJobWithTheEntriesStillToCopy) {
  // Item 2 is listed twice and finished once: one of its entries is still to copy.
  WriteJournal("a.csv", {Entry("1"), Entry("2"), Entry("2"), Entry("3")}, {"2", "1"});
  WriteJournal("b.csv", {Entry("7")}, {});
  ASSERT_TRUE(ReplaceFileAtomically(dir_ / "c.csv.journal", "not a journal"));
  // Neither a sub-folder's journal nor a package without one is an unfinished job.
  fs::create_directories(dir_ / "sub");
  WriteJournal("sub/d.csv", {Entry("9")}, {});
  ASSERT_TRUE(ReplaceFileAtomically(dir_ / "e.csv", "package"));

  const std::vector<UnfinishedJob> jobs = FindUnfinishedJobs(dir_);
  ASSERT_EQ(jobs.size(), 3u);
  EXPECT_EQ(jobs[0].package_path, Package("a.csv"));
  EXPECT_EQ(jobs[0].journal_path, Package("a.csv.journal"));
  EXPECT_EQ(jobs[0].finished_count, 2);
  EXPECT_TRUE(jobs[0].entries_recorded);
  EXPECT_EQ(jobs[0].remaining, (std::vector<ItemRow>{Entry("2"), Entry("3")}));
  EXPECT_TRUE(jobs[0].problem.empty());
  EXPECT_EQ(jobs[1].remaining, (std::vector<ItemRow>{Entry("7")}));
  EXPECT_EQ(jobs[1].finished_count, 0);
  // A file that is no journal is named with a reason instead of being offered or hidden.
  EXPECT_EQ(jobs[2].package_path, Package("c.csv"));
  EXPECT_NE(jobs[2].problem.find("不是任务记录文件"), std::string::npos) << jobs[2].problem;
  EXPECT_TRUE(jobs[2].remaining.empty());

  EXPECT_TRUE(FindUnfinishedJobs(dir_ / "missing").empty());
}

TEST_F(UnfinishedJobsTest, AJobThatIsRunningIsNotUnfinished) {
  WriteJournal("a.csv", {Entry("1")}, {});
  std::string error;
  std::optional<PackageLock> running = PackageLock::TryLock(Package("a.csv"), &error);
  ASSERT_TRUE(running.has_value()) << error;
  EXPECT_FALSE(ReadUnfinishedJob(Package("a.csv")).has_value());
  EXPECT_TRUE(FindUnfinishedJobs(dir_).empty());
  running.reset();
  EXPECT_TRUE(ReadUnfinishedJob(Package("a.csv")).has_value());
}

TEST_F(UnfinishedJobsTest, RememberedJobsAreFoundWhereverTheyAreEachOnceAndGoneOnesForgotten) {
  fs::create_directories(dir_ / "packages");
  fs::create_directories(dir_ / "elsewhere");
  WriteJournal("packages/a.csv", {Entry("1")}, {});
  WriteJournal("elsewhere/b.csv", {Entry("2"), Entry("3")}, {"2"});
  WriteJournal("elsewhere/running.csv", {Entry("4")}, {});
  std::string error;
  std::optional<PackageLock> running =
      PackageLock::TryLock(Package("elsewhere/running.csv"), &error);
  ASSERT_TRUE(running.has_value()) << error;
  const fs::path file = dir_ / UnfinishedJobPaths::kFileName;
  // The folder's own job under another spelling, a job outside it, a running one, one whose
  // journal is gone, and a line that is no path.
  ASSERT_TRUE(ReplaceFileAtomically(file, Package("packages/./a.csv") + "\n" +
                                              Package("elsewhere/b.csv") + "\n" +
                                              Package("elsewhere/running.csv") + "\n" +
                                              Package("elsewhere/gone.csv") + "\nrelative.csv\n"));
  UnfinishedJobPaths remembered(file);

  std::vector<std::string> problems;
  const std::vector<UnfinishedJob> jobs =
      FindUnfinishedJobs(dir_ / "packages", &remembered, &problems);
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[0].package_path, Package("elsewhere/b.csv"));
  EXPECT_EQ(jobs[0].finished_count, 1);
  EXPECT_EQ(jobs[0].remaining, std::vector<ItemRow>{Entry("3")});
  EXPECT_EQ(jobs[1].package_path, Package("packages/a.csv"));
  EXPECT_EQ(problems, std::vector<std::string>{"未完成任务列表中有无法使用的内容（已忽略）：" +
                                               file.string() + "：第 5 行：不是完整路径"});
  // Only the gone job (and the unusable line) left the file; the running one waits for its end.
  EXPECT_EQ(remembered.Read().paths,
            (std::vector<std::string>{Package("packages/./a.csv"), Package("elsewhere/b.csv"),
                                      Package("elsewhere/running.csv")}));
}

TEST_F(UnfinishedJobsTest, AJournalWithoutEntriesGivesItsFinishedCountOnly) {
  WriteJournal("a.csv", {}, {"1", "2"});
  const std::string bytes = *ReadWholeFile(Package("a.csv.journal"));
  ASSERT_TRUE(
      ReplaceFileAtomically(Package("a.csv.journal"),
                            "corvane-journal 1 layout 5\n" + bytes.substr(bytes.find("\nR ") + 1)));
  const std::optional<UnfinishedJob> job = ReadUnfinishedJob(Package("a.csv"));
  ASSERT_TRUE(job.has_value());
  EXPECT_FALSE(job->entries_recorded);
  EXPECT_EQ(job->finished_count, 2);
  EXPECT_TRUE(job->remaining.empty());
  ItemList list;
  EXPECT_EQ(RestoreJobEntries(*job, &list), 0);
}

TEST_F(UnfinishedJobsTest, RestoringPutsBackOnlyTheEntriesTheListLacks) {
  WriteJournal("a.csv", {Entry("1"), Entry("2"), Entry("2"), Entry("3")}, {"1"});
  const std::optional<UnfinishedJob> job = ReadUnfinishedJob(Package("a.csv"));
  ASSERT_TRUE(job.has_value());
  // The kept list still holds one entry of item 2 and an entry of another job.
  ItemList list;
  list.Append(Entry("2"));
  list.Append(Entry("8"));
  EXPECT_EQ(RestoreJobEntries(*job, &list), 3);
  EXPECT_EQ(list.Rows(),
            (std::vector<ItemRow>{Entry("2"), Entry("8"), Entry("1"), Entry("2"), Entry("3")}));
  // A second restore finds everything there.
  EXPECT_EQ(RestoreJobEntries(*job, &list), 0);

  // A list kept on disk holds a name with a line break as a space: still the same entry.
  WriteJournal("b.csv", {{" 两行\n名称", "", "http://i/5", "5"}}, {});
  ItemList kept;
  kept.Append({"两行 名称", "", "http://i/5", "5"});
  EXPECT_EQ(RestoreJobEntries(*ReadUnfinishedJob(Package("b.csv")), &kept), 0);
}

}  // namespace
}  // namespace corvane
