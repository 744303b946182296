#include "base/utf8_path.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "base/file_lock.h"
#include "base/files.h"
#include "base/ini_file.h"
#include "base/temporary_file.h"
#include "support/test_support.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

// The names of each row go through every file call of base, held as UTF-8 text as the core holds
// paths; on Windows a path that went through the ANSI code page instead would name another file.
TEST(Utf8PathTest, ChineseFolderAndFileNamesWorkInEveryFileCall) {
  const testing_support::ScratchFolder scratch("corvane-utf8-path");
  const struct {
    const char* folder;
    const char* file;
  } cases[] = {
      {"店铺数据", "宝贝列表.csv"}, {"新建 文件夹", "数据包 一.csv"}, {"pictures", "图片.tbi"},
      {"淘宝助理", "plain.txt"},    {"符号😀", "不在GBK里的😀.csv"},  // outside GBK and outside the
                                                                    // basic plane
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    const std::string folder = PathToUtf8(scratch.path()) + "/" + c.folder;
    const std::string file = folder + "/" + c.file;
    ASSERT_TRUE(MakeFolder(PathFromUtf8(folder)));

    std::string error;
    ASSERT_TRUE(ReplaceFileAtomically(PathFromUtf8(file), "first", &error)) << error;
    ASSERT_TRUE(ReplaceFileAtomically(PathFromUtf8(file), "second", &error)) << error;
    EXPECT_EQ(ReadWholeFile(PathFromUtf8(file)), "second");

    TemporaryFile part;
    ASSERT_TRUE(part.Create(folder, &error)) << error;
    ASSERT_TRUE(part.Write("third", &error)) << error;
    ASSERT_TRUE(part.CommitAs(file, &error)) << error;
    std::FILE* append = OpenFile(PathFromUtf8(file), "ab");
    ASSERT_NE(append, nullptr);
    EXPECT_GE(std::fputs("!", append), 0);
    EXPECT_EQ(std::fclose(append), 0);
    EXPECT_EQ(ReadWholeFile(PathFromUtf8(file)), "third!");

    FileLock::Failure failure = FileLock::Failure::kFailed;
    std::string reason;
    std::optional<FileLock> lock = FileLock::TryLock(file + ".lock", &failure, &reason);
    ASSERT_TRUE(lock.has_value()) << reason;
    EXPECT_FALSE(FileLock::TryLock(file + ".lock", &failure, &reason).has_value());
    EXPECT_EQ(failure, FileLock::Failure::kBusy);

    IniFile ini(PathFromUtf8(folder + "/选项.ini"));
    ASSERT_TRUE(ini.WriteString("SAVE", "name", "宝贝", &error)) << error;
    EXPECT_EQ(ini.ReadString("SAVE", "name", ""), "宝贝");

    // The folder holds exactly these names, as the system lists them.
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(PathFromUtf8(folder))) {
      names.insert(PathToUtf8(entry.path().filename()));
    }
    EXPECT_EQ(names, (std::set<std::string>{c.file, std::string(c.file) + ".lock", "选项.ini"}));
    EXPECT_EQ(PathToUtf8(PathFromUtf8(file)), file);
  }
}

TEST(Utf8PathTest, TextThatIsNotUtf8StillGivesAPathAndNoException) {
  for (const char* text : {"a\xFF"
                           "b",
                           "\xE5\xBA", "\xC0\xAF", "\xED\xA0\x80"}) {
    const fs::path path = PathFromUtf8(text);
    EXPECT_FALSE(path.empty());
    EXPECT_FALSE(PathToUtf8(path).empty());
  }
}

}  // namespace
}  // namespace corvane
