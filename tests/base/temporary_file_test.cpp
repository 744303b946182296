/*
 * Tests a file that is written under a temporary name and takes its final name only on commit. The
 * tests judge it by the target's content and by counting the folder's entries, because a file that
 * was not committed has to vanish.
 */
#include "base/temporary_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/files.h"
#include "base/utf8_path.h"
#include "support/test_support.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

class TemporaryFileTest : public ::testing::Test {
 protected:
  int FilesInFolder() const {
    return static_cast<int>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
  }

  // The order of these members matters: dir_ is initialized from scratch_ and folder_ from dir_.
  testing_support::ScratchFolder scratch_{"corvane-temporary"};
  const fs::path& dir_ = scratch_.path();
  const std::string folder_ = PathToUtf8(dir_);
};

TEST_F(TemporaryFileTest, CommittedBytesReplaceTheTargetAndNothingElseStays) {
  ASSERT_TRUE(WriteFileWhole(dir_ / "a.tbi", "old"));
  TemporaryFile file;
  ASSERT_TRUE(file.Create(folder_));
  ASSERT_TRUE(file.Write(std::string("pic\0", 4)));
  ASSERT_TRUE(file.Write("ture"));
  ASSERT_TRUE(file.CommitAs(folder_ + "/a.tbi"));
  EXPECT_EQ(ReadWholeFile(dir_ / "a.tbi"), std::string("pic\0ture", 8));
  EXPECT_EQ(FilesInFolder(), 1);
}

TEST_F(TemporaryFileTest, AFileThatIsNotCommittedIsRemovedAlsoAfterAMove) {
  {
    TemporaryFile first;
    ASSERT_TRUE(first.Create(folder_));
    ASSERT_TRUE(first.Write("part"));
    TemporaryFile second = std::move(first);
    EXPECT_FALSE(first.is_open());
    EXPECT_TRUE(second.is_open());
    // The move hands the one file over instead of copying it, so the count stays at 1.
    EXPECT_EQ(FilesInFolder(), 1);
  }
  EXPECT_EQ(FilesInFolder(), 0);
}

TEST_F(TemporaryFileTest, AMissingFolderOrTargetFolderFailsWithAReason) {
  TemporaryFile file;
  std::string error;
  EXPECT_FALSE(file.Create(folder_ + "/missing", &error));
  EXPECT_FALSE(error.empty());
  ASSERT_TRUE(file.Create(folder_));
  error.clear();
  EXPECT_FALSE(file.CommitAs(folder_ + "/missing/a.tbi", &error));
  EXPECT_FALSE(error.empty());
  // The object is still in scope here, so the failed commit itself has to remove the temporary
  // file.
  EXPECT_EQ(FilesInFolder(), 0);
}

}  // namespace
}  // namespace corvane
