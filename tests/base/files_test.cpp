#include "base/files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/permissions.h"
#include "support/test_support.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
 protected:
  void TearDown() override { fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add); }

  testing_support::ScratchFolder scratch_{"corvane-files"};
  const fs::path dir_ = scratch_.path();
};

TEST_F(FilesTest, ReplaceWritesNewFileAndReplacesOldOneWithoutLeftovers) {
  // Both writers have to meet the same contract. The zero byte at index 5 of the first content
  // shows that the length, not a terminator, ends the data.
  for (auto write : {&ReplaceFileAtomically, &WriteFileWhole}) {
    const fs::path file = dir_ / "package.csv";
    ASSERT_TRUE(write(file, std::string("first\0x", 7), nullptr));
    EXPECT_EQ(ReadWholeFile(file), std::string("first\0x", 7));
    ASSERT_TRUE(write(file, "second", nullptr));
    EXPECT_EQ(ReadWholeFile(file), "second");
    // Only package.csv may remain; a temporary file left beside it would raise the count to 2.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
    std::string error;
    EXPECT_FALSE(write(dir_ / "missing" / "a.tbi", "x", &error));
    EXPECT_FALSE(error.empty());
    fs::remove(file);
  }
}

TEST_F(FilesTest, ReplaceInMissingFolderFailsWithReason) {
  std::string error;
  EXPECT_FALSE(ReplaceFileAtomically(dir_ / "missing" / "a.csv", "x", &error));
  EXPECT_FALSE(error.empty());
}

TEST_F(FilesTest, ReplaceInReadOnlyFolderKeepsTheOldFile) {
  if (!testing_support::PermissionBitsApply()) GTEST_SKIP() << "permission bits do not apply";
  const fs::path file = dir_ / "a.csv";
  ASSERT_TRUE(ReplaceFileAtomically(file, "old"));
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
  std::string error;
  EXPECT_FALSE(ReplaceFileAtomically(file, "new", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(ReadWholeFile(file), "old");
}

TEST_F(FilesTest, ReadOfMissingFileIsNullopt) {
  EXPECT_FALSE(ReadWholeFile(dir_ / "none").has_value());
  EXPECT_FALSE(ReadWholeFile(dir_).has_value());
}

TEST_F(FilesTest, MakeFolderCreatesOneLevelOnly) {
  EXPECT_TRUE(MakeFolder(dir_ / "pics"));
  EXPECT_TRUE(MakeFolder(dir_ / "pics"));  // already there
  EXPECT_FALSE(MakeFolder(dir_ / "a" / "b"));
  ASSERT_TRUE(ReplaceFileAtomically(dir_ / "plain", "x"));
  EXPECT_FALSE(MakeFolder(dir_ / "plain"));  // a file of that name is in the way
}

TEST_F(FilesTest, SamePathKnowsAFileByAnySpellingAndAMissingOneByItsPath) {
  ASSERT_TRUE(ReplaceFileAtomically(dir_ / "a.csv", "x"));
  fs::create_directories(dir_ / "sub");
  std::error_code ec;
  fs::create_hard_link(dir_ / "a.csv", dir_ / "link.csv", ec);
  const struct {
    fs::path a, b;
    bool same;
  } kCases[] = {
      {dir_ / "a.csv", dir_ / "a.csv", true},
      {dir_ / "a.csv", dir_ / "sub" / ".." / "a.csv", true},
      {dir_ / "missing.csv", dir_ / "sub" / ".." / "." / "missing.csv", true},
      {dir_ / "a.csv", dir_ / "b.csv", false},
      {dir_ / "missing.csv", dir_ / "sub" / "missing.csv", false},
  };
  for (const auto& c : kCases) EXPECT_EQ(SamePath(c.a, c.b), c.same) << c.a << " " << c.b;
  // A hard link is the same file under another name.
  if (!ec) {
    EXPECT_TRUE(SamePath(dir_ / "a.csv", dir_ / "link.csv"));
  }
}

TEST(SafeFileNameTest, DropsWhatCannotStandInAFileName) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"separators and parent steps", "../../etc/passwd", "....etcpasswd"},
      {"Windows-forbidden characters", "a<b>c:d\"e|f?g*h\\i", "abcdefghi"},
      {"control characters", "a\tb\nc\x01", "abc"},
      {"trailing dots and spaces", "title. . ", "title"},
      {"dot names", "..", ""},
      {"Chinese kept", "连衣裙/新款", "连衣裙新款"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SafeFileName(c.in), c.out);
  }
}

TEST(SafeFileNameTest, CutsOnACharacterBoundary) {
  std::string title;
  for (int i = 0; i < 50; ++i) title += "裙";  // 3 bytes each
  const std::string name = SafeFileName(title, 121);
  // A cut at 121 bytes would split the 41st character (40 * 3 = 120), so it moves back to 120. In
  // the next check 裙 takes bytes 3 to 5 and does not fit into 4, which leaves ab.
  EXPECT_EQ(name.size(), 120u);
  EXPECT_EQ(SafeFileName("ab裙", 4), "ab");
}

}  // namespace
}  // namespace corvane
