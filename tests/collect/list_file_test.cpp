#include "collect/list_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "base/files.h"
#include "support/permissions.h"
#include "support/test_support.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

using ::testing::ElementsAre;

// The source the command line reads "-" from.
ListSource StreamOf(std::istream& in) {
  ListSource source;
  source.stream = &in;
  return source;
}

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

// Trimming applies once, to the joined text: the blanks before 女装 and after y go, while those
// around x and 裙 stay because they lie inside it.
TEST(ListFileTest, ExportIsGbkAndTrimsOnlyTheEdgesOfTheWholeText) {
  const std::vector<ItemRow> rows = {Row("  女装", "1", " x ", "7"), Row(" 裙 ", "2", "y  ", "8")};
  EXPECT_EQ(FormatListFile(rows),
            "\xC5\xAE\xD7\xB0||7||1|| x \r\n"
            " \xC8\xB9 ||8||2||y");
}

// Written as it is, the break would leave "two" as a bad line and make "lines" the name of the
// row. Each of the two break characters becomes its own space, hence the double blank.
TEST(ListFileTest, LineBreakInsideACellIsWrittenAsASpace) {
  const std::string bytes = FormatListFile({Row("two\r\nlines", "1", "u", "5")});
  EXPECT_EQ(bytes, "two  lines||5||1||u");
  EXPECT_EQ(ParseListFile(bytes).size(), 1u);
}

TEST(ListFileTest, ABarInsideAFieldIsWrittenFullWidthSoTheLineReadsBackAsFourFields) {
  const struct {
    ItemRow row;
    ItemRow read_back;
  } kCases[] = {
      {Row("夏季新款|", "1", "u", "3002"), Row("夏季新款｜", "1", "u", "3002")},
      {Row("a||b", "|", "u?x=|", "7"), Row("a｜｜b", "｜", "u?x=｜", "7")},
      {Row("|||", "", "", "8"), Row("｜｜｜", "", "", "8")},
  };
  for (const auto& c : kCases) {
    const std::string bytes = FormatListFile({c.row});
    EXPECT_THAT(ParseListFile(bytes), ElementsAre(c.read_back)) << c.row[kNameColumn];
    std::istringstream in(bytes);
    EXPECT_THAT(ReadListForJob(StreamOf(in)).rows, ElementsAre(c.read_back));
  }
}

// One empty field at the end is dropped, and then exactly four must remain. "n||1||2.5||" goes
// from four pieces to three and is refused, "n||1||2.5||u||" goes from five to four and passes,
// and eight bars give five empty pieces, so a row of four empty fields. Separators are taken from
// the left, so the third bar in "n|||1" goes to the item number.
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

// Splitting the raw bytes would pair the 0x7C of 東 with the bar after it, leaving a stray 0x96 as
// the name and "|1" as the item number.
TEST(ListFileTest, ImportDecodesGbkBeforeSplitting) {
  // The second byte of 東 (0x96 0x7C) is "|": it must not start a separator.
  const std::vector<ItemRow> rows = ParseListFile("\x96\x7C||1||2||\xC9\xCF\xBA\xA3");
  EXPECT_THAT(rows, ElementsAre(Row("東", "2", "上海", "1")));
}

TEST(ListFileTest, ExportedRowsImportBackUnchanged) {
  const std::vector<ItemRow> rows = {
      Row("東京 連衣裙 2024新款", "128.00", "https://item.localhost/item.htm?id=10001", "10001"),
      Row("No price", "", "https://item.localhost/item.htm?id=10002", "10002"),
      Row("No address", "5", "", "10004"), Row("", "", "", "10005"),
      Row("Blank address at the end of the file", "6", "  ", "10006")};
  EXPECT_EQ(ParseListFile(FormatListFile(rows)), rows);
  std::istringstream in(FormatListFile(rows));
  EXPECT_EQ(ReadListForJob(StreamOf(in)).rows, rows);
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
  const ListRead read = ReadListForJob({.path = file});
  EXPECT_EQ(read.failure, ListRead::Failure::kNone);
  EXPECT_EQ(read.rows, rows);

  EXPECT_FALSE(WriteListFile(dir / "missing" / "list.txt", rows, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(ReadListForJob({.path = dir / "missing.txt"}).failure, ListRead::Failure::kMissing);
  EXPECT_THAT(std::vector<fs::path>(fs::directory_iterator(dir), {}), ElementsAre(file));
  fs::remove_all(dir);
}

// Reads bytes as the command line reads "-".
ListRead ReadChecked(const std::string& bytes, const ListReadLimits& limits = {}) {
  std::istringstream in(bytes);
  return ReadListForJob(StreamOf(in), limits);
}

TEST(ReadListForJobTest, EveryUnusableLineIsReportedWithItsNumberAndReason) {
  const std::string bytes =
      "a||1||2||u\r\n"       // 1 good
      "bad line\n"           // 2 one field
      "\n"                   // 3 blank: skipped silently
      "n||||2||u\n"          // 4 empty item number
      "n||1||2||u||x\n"      // 5 five fields
      "\xFF\xFE||1||2||u\n"  // 6 neither GBK nor UTF-8
      "\x96\x7C||7||2||u\n"  // 7 GBK whose trail byte is "|"
      "  \t\r\n"             // 8 blank
      "b||3||4||";           // 9 three fields, no line break at the end
  const ListRead checked = ReadChecked(bytes);
  EXPECT_THAT(checked.rows, ElementsAre(Row("a", "2", "u", "1"), Row("東", "2", "u", "7")));
  EXPECT_EQ(checked.failure, ListRead::Failure::kNone);
  EXPECT_FALSE(checked.stopped_at_max_entries);
  EXPECT_EQ(checked.bad_lines, 5u);
  ASSERT_EQ(checked.problems.size(), 5u);
  const std::pair<uint64_t, const char*> expected[] = {
      {2, "有 1 个字段"}, {4, "宝贝ID为空"}, {5, "有 5 个字段"}, {6, "GBK"}, {9, "有 3 个字段"}};
  for (size_t i = 0; i < checked.problems.size(); ++i) {
    EXPECT_EQ(checked.problems[i].line, expected[i].first);
    EXPECT_NE(checked.problems[i].Reason().find(expected[i].second), std::string::npos)
        << checked.problems[i].Reason();
  }

  // A front end that names only the first few lines keeps only those, and counts every one.
  ListReadLimits limits;
  limits.max_named_problems = 2;
  const ListRead named = ReadChecked(bytes, limits);
  EXPECT_EQ(named.rows, checked.rows);
  EXPECT_EQ(named.bad_lines, 5u);
  EXPECT_THAT(named.problems, ElementsAre(checked.problems[0], checked.problems[1]));
}

TEST(ReadListForJobTest, Utf8IsRecognisedAndGbkStaysGbk) {
  const struct {
    const char* what;
    std::string bytes;
    std::string name;
  } kCases[] = {
      // In UTF-8 "宝贝|" would mis-split as GBK: its last byte pairs with the "|".
      {"UTF-8 without a mark", "宝贝||1||2||u", "宝贝"},
      {"UTF-8 whose name ends in an odd run", "连衣裙||1||2||u", "连衣裙"},
      {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF\xC3\xA9||1||2||u", "é"},
      {"GBK that happens to be valid UTF-8 stays GBK", "\xD1\xA7||1||2||u", "学"},
      {"GBK", "\xC9\xCF\xBA\xA3||1||2||u", "上海"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const ListRead checked = ReadChecked(c.bytes);
    EXPECT_EQ(checked.bad_lines, 0u);
    EXPECT_THAT(checked.rows, ElementsAre(Row(c.name, "2", "u", "1")));
  }
}

// An endless input of one byte, like /dev/zero.
class EndlessBuffer : public std::streambuf {
 public:
  explicit EndlessBuffer(char byte) : block_(4096, byte) {}

 protected:
  // Offers the same block again whenever it is used up and never signals the end of the file, so
  // the reader has to stop by its own limits. The conversion keeps a byte such as 0xFF distinct
  // from the end-of-file value.
  int_type underflow() override {
    setg(block_.data(), block_.data(), block_.data() + block_.size());
    return traits_type::to_int_type(block_[0]);
  }

 private:
  std::string block_;
};

TEST(ReadListForJobTest, EndlessOrHugeInputStopsAtTheLimits) {
  ListReadLimits limits;
  limits.max_total_bytes = 1024 * 1024;
  limits.max_line_bytes = 1000;
  EndlessBuffer zeros('\0');
  std::istream zero_stream(&zeros);
  const ListRead endless = ReadListForJob(StreamOf(zero_stream), limits);
  EXPECT_EQ(endless.failure, ListRead::Failure::kTooLarge);
  EXPECT_EQ(endless.limits.max_total_bytes, limits.max_total_bytes);
  EXPECT_TRUE(endless.rows.empty());

  std::string many;
  for (int i = 1; i <= 3000; ++i) many += "n||" + std::to_string(i) + "||1||u\n";
  limits = {};
  limits.max_entries = 1001;
  const ListRead capped = ReadChecked(many, limits);
  EXPECT_EQ(capped.failure, ListRead::Failure::kNone);
  EXPECT_TRUE(capped.stopped_at_max_entries);
  EXPECT_EQ(capped.rows.size(), 1001u);
  EXPECT_EQ(capped.lines_read, 1001u);

  limits = {};
  limits.max_line_bytes = 100;
  const ListRead long_line = ReadChecked(std::string(5000, 'x') + "\nn||1||2||u\n", limits);
  EXPECT_THAT(long_line.rows, ElementsAre(Row("n", "2", "u", "1")));
  ASSERT_EQ(long_line.problems.size(), 1u);
  EXPECT_EQ(long_line.problems[0].line, 1u);
  EXPECT_EQ(long_line.problems[0].Reason(), "太长（超过 100 字节）");
}

// What is not a list file at all is told apart, so that each front end can say why: nothing
// there (a list `list --append` is still to make), not a regular file (the window reads none),
// a file that cannot be opened.
TEST(ReadListForJobTest, AFileThatCannotBeReadSaysWhy) {
  testing_support::ScratchFolder scratch("corvane-list-read");
  const fs::path file = scratch.path() / "list.txt";
  ASSERT_TRUE(WriteListFile(file, {Row("n", "2", "u", "1")}));
  const fs::path folder = scratch.path() / "folder.txt";
  fs::create_directory(folder);
  const struct {
    const char* what;
    ListSource source;
    ListRead::Failure failure;
  } kCases[] = {
      {"a regular file", {.path = file, .regular_file_only = true}, ListRead::Failure::kNone},
      {"nothing at the path", {.path = scratch.path() / "none.txt"}, ListRead::Failure::kMissing},
      {"no path and no stream", {}, ListRead::Failure::kMissing},
      {"a folder where only a file will do",
       {.path = folder, .regular_file_only = true},
       ListRead::Failure::kNotRegularFile},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const ListRead read = ReadListForJob(c.source);
    EXPECT_EQ(read.failure, c.failure);
    EXPECT_EQ(read.rows.size(), c.failure == ListRead::Failure::kNone ? 1u : 0u);
  }
  if (testing_support::PermissionBitsApply()) {
    fs::permissions(file, fs::perms::none);
    EXPECT_EQ(ReadListForJob({.path = file}).failure, ListRead::Failure::kUnreadable);
  }
}

// "导入列表" takes one job's worth and counts the usable entries after it; the default limits stop
// one past a job, so a job refuses the list instead of copying a part of it.
TEST(ListFileTest, OneJobsLimitsLoadAJobAndCountTheEntriesLeftOut) {
  std::string bytes;
  for (size_t n = 1; n <= kJobEntryLimit + 5; ++n) {
    bytes += "n||" + std::to_string(n) + "||||http://a/" + std::to_string(n) + "\r\n";
  }
  bytes += "broken line\r\n\r\n";
  std::istringstream one_job(bytes);
  const ListRead read = ReadListForJob({.path = {}, .stream = &one_job}, ListReadLimits::OneJob());
  ASSERT_EQ(read.rows.size(), kJobEntryLimit);
  EXPECT_EQ(read.rows.back()[kIdColumn], std::to_string(kJobEntryLimit));
  EXPECT_EQ(read.entries_left_out, 5u);
  EXPECT_EQ(read.bad_lines, 1u);  // an unusable line after the limit is still named
  EXPECT_FALSE(read.stopped_at_max_entries);

  std::istringstream whole(bytes);
  const ListRead stopped = ReadListForJob({.path = {}, .stream = &whole});
  EXPECT_EQ(stopped.rows.size(), kJobEntryLimit + 1);
  EXPECT_TRUE(stopped.stopped_at_max_entries);
  EXPECT_EQ(stopped.entries_left_out, 0u);
}

}  // namespace
}  // namespace corvane
