/*
 * Exercises a list of package paths kept one per line in a file, through Add, Forget and Read.
 * Each test gets its own scratch folder, and the list file does not exist until a test writes it.
 * Results are checked through a second reader or the raw bytes, so they show what reached the disk
 * and not what one object holds in memory.
 */
#include "copyjob/unfinished_job_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/utf8_path.h"
#include "support/test_support.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

class UnfinishedJobPathsTest : public ::testing::Test {
 protected:
  std::string Package(const std::string& name) const { return PathToUtf8(dir_ / name); }

  // Must stay declared before dir_ and file_: members are initialised in declaration order, and
  // both paths derive from this folder.
  testing_support::ScratchFolder scratch_{"corvane-remembered"};
  const fs::path dir_ = scratch_.path();
  const fs::path file_ = dir_ / UnfinishedJobPaths::kFileName;
};

TEST_F(UnfinishedJobPathsTest, PathsAreAddedOnceAndForgottenAndSurviveANewReader) {
  UnfinishedJobPaths paths(file_);
  EXPECT_TRUE(paths.Read().paths.empty());  // no file yet
  std::string error;
  ASSERT_TRUE(paths.Add(Package("a.csv"), &error)) << error;
  ASSERT_TRUE(paths.Add(Package("店铺 b.csv"), &error)) << error;
  // A repeated path succeeds without a second entry and keeps its first position.
  ASSERT_TRUE(paths.Add(Package("a.csv"), &error)) << error;
  // Another program (or the next start) reads what this one wrote.
  EXPECT_EQ(UnfinishedJobPaths(file_).Read().paths,
            (std::vector<std::string>{Package("a.csv"), Package("店铺 b.csv")}));
  ASSERT_TRUE(paths.Forget(Package("a.csv"), &error)) << error;
  // Forgetting a path that was never listed counts as success.
  ASSERT_TRUE(paths.Forget(Package("never.csv"), &error)) << error;
  EXPECT_EQ(UnfinishedJobPaths(file_).Read().paths,
            std::vector<std::string>{Package("店铺 b.csv")});
}

TEST_F(UnfinishedJobPathsTest, UnusableLinesAreNamedIgnoredAndDroppedByTheNextWrite) {
  const std::string good = Package("a.csv");
  // Blank lines count in the numbering but raise no problem: the empty line is 2, so the relative
  // path is reported as 3. The CR after the first path is stripped.
  ASSERT_TRUE(ReplaceFileAtomically(
      file_, good + "\r\n\nshop/relative.csv\n\xff\xfe.csv\n" + Package("tab\t.csv") + "\n   \n"));
  UnfinishedJobPaths paths(file_);
  const UnfinishedJobPaths::Contents contents = paths.Read();
  EXPECT_EQ(contents.paths, std::vector<std::string>{good});
  EXPECT_EQ(contents.problems,
            (std::vector<std::string>{"第 3 行：不是完整路径", "第 4 行：不是 UTF-8 文字",
                                      "第 5 行：含有控制字符"}));
  std::string error;
  ASSERT_TRUE(paths.Add(good, &error)) << error;  // known, but the file is written clean
  EXPECT_EQ(ReadWholeFile(file_), good + "\n");
}

TEST_F(UnfinishedJobPathsTest, AFileThatCannotBeReadOrWrittenIsAFailureAndNeverReplaced) {
  fs::create_directories(file_);  // a folder where the file belongs cannot be read
  UnfinishedJobPaths unreadable(file_);
  std::string error;
  EXPECT_FALSE(unreadable.Add(Package("a.csv"), &error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(fs::is_directory(file_));
  // Read has no error argument, so the failure arrives as a single problem.
  EXPECT_EQ(unreadable.Read().problems.size(), 1u);

  UnfinishedJobPaths no_folder(dir_ / "missing" / UnfinishedJobPaths::kFileName);
  // Cleared so that the text checked below can only come from this second failure.
  error.clear();
  EXPECT_FALSE(no_folder.Add(Package("a.csv"), &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace corvane
