#include "collect/output_path.h"

#include <gtest/gtest.h>

#include <string>

#include "base/utf8_path.h"

namespace corvane {
namespace {

// A name without a dot gets ".csv"; even the final dot of "/shop." prevents that. The base name
// stops at the first dot, so "a.b.csv" gives "a". The folder keeps its closing slash, so folder
// and base name join directly into the picture folder.
TEST(OutputPathTest, ChosenPathsGiveTheirFolderBaseNameAndPictureFolder) {
  struct Case {
    const char* chosen;
    const char* path;
    const char* dir;
    const char* base;
    const char* pictures;
  };
  const Case cases[] = {
      {"/home/u/out/shop", "/home/u/out/shop.csv", "/home/u/out/", "shop", "/home/u/out/shop"},
      {"/home/u/out/a.b.csv", "/home/u/out/a.b.csv", "/home/u/out/", "a", "/home/u/out/a"},
      {"/home/u/out/shop.txt", "/home/u/out/shop.txt", "/home/u/out/", "shop", "/home/u/out/shop"},
      {"/data/店铺 一.csv", "/data/店铺 一.csv", "/data/", "店铺 一", "/data/店铺 一"},
      {"shop", "shop.csv", "", "shop", "shop"},
      {"/shop.", "/shop.", "/", "shop", "/shop"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    std::string message = "untouched";
    const std::optional<OutputPaths> paths = ChangeOutputFile(c.chosen, &message);
    ASSERT_TRUE(paths.has_value());
    EXPECT_EQ(paths->OutputPath, c.path);
    EXPECT_EQ(paths->OutputDir, c.dir);
    EXPECT_EQ(paths->OutputBaseName, c.base);
    EXPECT_EQ(paths->PictureFolder(), c.pictures);
    EXPECT_EQ(message, "untouched");
  }
}

// A path typed on Windows separates its folders with "\"; on Linux that is a character of a name.
TEST(OutputPathTest, ABackslashSeparatesFoldersWhereTheSystemSaysSo) {
  const std::optional<OutputPaths> paths = ChangeOutputFile("D:\\数据\\shop.csv", nullptr);
  ASSERT_TRUE(paths.has_value());
  if (kPathSeparator == '\\') {
    EXPECT_EQ(paths->OutputDir, "D:\\数据\\");
    EXPECT_EQ(paths->PictureFolder(), "D:\\数据\\shop");
  } else {
    // With no separator found, the folder is empty and everything before the dot is the base name,
    // so the joined picture folder is the same as in the other branch.
    EXPECT_EQ(paths->OutputDir, "");
    EXPECT_EQ(paths->PictureFolder(), "D:\\数据\\shop");
  }
}

TEST(OutputPathTest, NamesWithoutABaseNameAreRefused) {
  const char* refused[] = {
      "/home/u/my.files/shop",  // the only dot is in a folder name: no ".csv", no base name
      "/home/u/out/.csv",
      "/home/u/out/",
      "",
  };
  for (const char* chosen : refused) {
    SCOPED_TRACE(chosen);
    std::string message;
    EXPECT_EQ(ChangeOutputFile(chosen, &message), std::nullopt);
    EXPECT_EQ(message, "请检查文件名是否正确！");
    EXPECT_EQ(ChangeOutputFile(chosen, nullptr), std::nullopt);
  }
}

// Whether a typed path names a file as written, by the rules of each system, so both are checked
// on either.
TEST(OutputPathTest, ATypedPathIsUsableOnlyWhereItNamesAFile) {
  struct Case {
    const char* typed;
    bool posix;
    bool windows;
  };
  const Case cases[] = {
      {"shopout", true, true},
      {"sub/x.csv", true, true},
      {"/home/u/店铺.csv", true, true},
      {"D:\\out\\shop", false, true},  // a Windows path: one odd file name on Linux
      {"D:/out/shop", false, true},
      {"sub\\x.csv", false, true},
      {"\\\\server\\share\\a.csv", false, true},
      {"D:shop", false, false},  // the drive's current folder on Windows
      {"ab:c.csv", true, false},
      {"what?.csv", true, false},
      {"a<b>.csv", true, false},
      {"shop.csv ", true, false},  // Windows drops the trailing blank
      {"out./shop.csv", true, false},
      {"NUL", true, false},
      {"out/com1.csv", true, false},
      {"console.csv", true, true},
      {"../up.csv", true, true},
      {"", false, false},
      {"   ", false, false},
      {"\t", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(IsUsablePathText(c.typed, PathSystem::kPosix), c.posix);
    EXPECT_EQ(IsUsablePathText(c.typed, PathSystem::kWindows), c.windows);
  }
  EXPECT_FALSE(IsUsablePathText(std::string_view("a\0b", 3), PathSystem::kPosix));
  EXPECT_FALSE(IsUsablePathText("a\x01", PathSystem::kWindows));
}

}  // namespace
}  // namespace corvane
