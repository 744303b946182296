#include "collect/list_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/files.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

using ::testing::ElementsAre;

// Rows are built in column order: name, price, address, item number.
ItemRow Row(std::string name, std::string price, std::string address, std::string id) {
  return {std::move(name), std::move(price), std::move(address), std::move(id)};
}

TEST(ListFileTest, ExportJoinsFieldsInFileOrderWithNoBreakAfterTheLastRow) {
  const std::vector<ItemRow> rows = {Row("a", "9.90", "https://i.localhost/1", "1"),
                                     Row("b", "", "https://i.localhost/2", "2"),
                                     Row("c", "5", "https://i.localhost/3", "3")};
  EXPECT_EQ(FormatListFile(rows),
            "a||1||9.90||https://i.localhost/1\r\n"
            "b||2||||https://i.localhost/2\r\n"
            "c||3||5||https://i.localhost/3");
  EXPECT_EQ(FormatListFile({}), "");
}

TEST(ListFileTest, ExportIsGbkAndTrimsOnlyTheEdgesOfTheWholeText) {
  const std::vector<ItemRow> rows = {Row("  女装", "1", " x ", "7"), Row(" 裙 ", "2", "y  ", "8")};
  EXPECT_EQ(FormatListFile(rows),
            "\xC5\xAE\xD7\xB0||7||1|| x \r\n"
            " \xC8\xB9 ||8||2||y");
}

TEST(ListFileTest, LineBreakInsideACellIsWrittenAsASpace) {
  const std::string bytes = FormatListFile({Row("two\r\nlines", "1", "u", "5")});
  EXPECT_EQ(bytes, "two  lines||5||1||u");
  EXPECT_EQ(ParseListFile(bytes).size(), 1u);
}

TEST(ListFileTest, ImportTakesOnlyLinesWithExactlyFourFields) {
  struct Case {
    const char* what;
    std::string line;
    std::optional<ItemRow> row;
  };
  const Case cases[] = {
      {"four fields", "n||1||2.5||u", Row("n", "2.5", "u", "1")},
      {"empty price between separators", "n||1||||u", Row("n", "", "u", "1")},
      {"empty address leaves three fields", "n||1||2.5||", std::nullopt},
      {"one trailing empty field is dropped", "n||1||2.5||u||", Row("n", "2.5", "u", "1")},
      {"only one trailing field is dropped", "n||1||2.5||u||||", std::nullopt},
      {"five fields", "n||1||2||u||x", std::nullopt},
      {"three fields", "n||1||u", std::nullopt},
      {"empty line", "", std::nullopt},
      {"all fields empty", "||||||||", Row("", "", "", "")},
      {"a third bar stays in the next field", "n|||1||2||u", Row("n", "2", "u", "|1")},
      {"blanks are kept", " n ||1|| 2 ||u ", Row(" n ", " 2 ", "u ", "1")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<ItemRow> rows = ParseListFile(c.line);
    if (c.row) {
      EXPECT_THAT(rows, ElementsAre(*c.row));
    } else {
      EXPECT_TRUE(rows.empty());
    }
  }
}

TEST(ListFileTest, ImportSplitsLinesAtCrLfOrLf) {
  const std::vector<ItemRow> rows =
      ParseListFile("a||1||2||u1\r\nbad line\n\nb||3||4||u2\nc||5||6||u3\r\n");
  EXPECT_THAT(rows, ElementsAre(Row("a", "2", "u1", "1"), Row("b", "4", "u2", "3"),
                                Row("c", "6", "u3", "5")));
}

TEST(ListFileTest, ImportDecodesGbkBeforeSplitting) {
  // The second byte of 東 (0x96 0x7C) is "|": it must not start a separator.
  const std::vector<ItemRow> rows = ParseListFile("\x96\x7C||1||2||\xC9\xCF\xBA\xA3");
  EXPECT_THAT(rows, ElementsAre(Row("東", "2", "上海", "1")));
}

TEST(ListFileTest, ExportedRowsImportBackUnchanged) {
  const std::vector<ItemRow> rows = {
      Row("東京 連衣裙 2024新款", "128.00", "https://item.localhost/item.htm?id=10001", "10001"),
      Row("No price", "", "https://item.localhost/item.htm?id=10002", "10002"),
      Row("女装|单|件", "1", "https://item.localhost/3", "3")};
  EXPECT_EQ(ParseListFile(FormatListFile(rows)), rows);
}

TEST(ListFileTest, FilesAreReplacedWholeAndReadBack) {
  const fs::path dir = fs::temp_directory_path() / ("corvane-list-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path file = dir / "list.txt";
  const std::vector<ItemRow> rows = {Row("鞋", "1", "u", "9")};

  ASSERT_TRUE(WriteListFile(file, {Row("old", "1", "u", "1"), Row("old", "2", "u", "2")}));
  std::string error;
  ASSERT_TRUE(WriteListFile(file, rows, &error)) << error;
  EXPECT_EQ(ReadWholeFile(file), "\xD0\xAC||9||1||u");
  EXPECT_EQ(ReadListFile(file), rows);

  EXPECT_FALSE(WriteListFile(dir / "missing" / "list.txt", rows, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(ReadListFile(dir / "missing.txt"), std::nullopt);
  EXPECT_THAT(std::vector<fs::path>(fs::directory_iterator(dir), {}), ElementsAre(file));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace corvane
