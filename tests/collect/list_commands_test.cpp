#include "collect/list_commands.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "base/encoding.h"
#include "base/files.h"
#include "base/utf8_path.h"
#include "collect/item_list.h"
#include "collect/list_file.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using Status = ListCommandOutcome::Status;

class ListCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps parallel runs apart and the test name keeps the tests of one run apart.
    dir_ = fs::temp_directory_path() /
           ("corvane-list-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // One member of the .xlsx package (a zip file), read through its central directory; empty when
  // the file is no zip package or lacks the member. Read here rather than with an unzip tool,
  // which the Windows build under wine does not have.
  static std::string Unzip(const fs::path& file, const std::string& member) {
    const std::string zip = ReadWholeFile(file).value_or("");
    // Reads a little-endian integer from its highest byte down, so 50 4B 01 02 becomes 0x02014b50.
    // Bytes past the end of the file count as zero, which keeps a truncated package from causing a
    // read out of range.
    const auto number = [&](size_t at, int bytes) -> uint32_t {
      uint32_t value = 0;
      for (int i = bytes - 1; i >= 0; --i) {
        value = value << 8 | static_cast<uint8_t>(at + i < zip.size() ? zip[at + i] : 0);
      }
      return value;
    };
    const size_t end = zip.rfind("PK\x05\x06");
    if (end == std::string::npos) return {};
    // An entry is 46 fixed bytes followed by name, extra field and comment, whose lengths sit at
    // 28, 30 and 32; their sum leads to the next entry. The walk ends where the entry signature is
    // absent, and a missing member then comes out empty.
    for (size_t at = number(end + 16, 4); at + 46 <= zip.size() && number(at, 4) == 0x02014b50;
         at += 46 + number(at + 28, 2) + number(at + 30, 2) + number(at + 32, 2)) {
      if (zip.compare(at + 46, number(at + 28, 2), member) != 0) continue;
      const size_t local = number(at + 42, 4);
      // The extra field of the local header may differ in length from the one in the directory, so
      // the data offset needs the local lengths. The sizes come from the directory because a zip
      // written as a stream may leave them zero here.
      const size_t data = local + 30 + number(local + 26, 2) + number(local + 28, 2);
      const size_t packed = number(at + 20, 4);
      std::string out(number(at + 24, 4), '\0');
      if (data + packed > zip.size()) return {};
      if (number(at + 10, 2) == 0) return zip.substr(data, packed);  // stored
      z_stream stream = {};
      // Zip members are raw deflate data without a zlib header, which the negative window size
      // tells inflate to expect.
      if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return {};
      stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zip.data() + data));
      stream.avail_in = static_cast<uInt>(packed);
      stream.next_out = reinterpret_cast<Bytef*>(out.data());
      stream.avail_out = static_cast<uInt>(out.size());
      // The output already has its full size, so one Z_FINISH call must reach the end of the
      // stream; damaged data or too small a size gives an empty string.
      const int result = inflate(&stream, Z_FINISH);
      inflateEnd(&stream);
      return result == Z_STREAM_END ? out : std::string();
    }
    return {};
  }

  fs::path dir_;
};

// Columns are name, price, address, item number. Taken as numbers, 0012 would lose its zeros and
// 1e5 would become 100000; the third row also holds characters that XML must escape.
const std::vector<ItemRow> kRows = {
    {"红色 T恤", "12.50", "http://item.test/item.htm?id=0012", "0012"},
    {"无价格", "", "http://item.test/item.htm?id=3", "3"},
    {"A&B <特价> \"款\"", "1e5", "http://item.test/item.htm?id=4&x=1", "4"},
};

TEST_F(ListCommandsTest, ExportedListImportsBackToTheSameRows) {
  ItemList list;
  for (const ItemRow& row : kRows) list.Append(row);
  const ListCommandOutcome exported = ExportList(list, dir_ / "list.txt");
  EXPECT_EQ(exported.status, Status::kDone);
  EXPECT_EQ(exported.message, "宝贝列表已经成功导出！");
  const std::string bytes = *ReadWholeFile(dir_ / "list.txt");
  EXPECT_TRUE(GbkToUtf8(bytes).starts_with("红色 T恤||0012||12.50||http://item.test/item.htm"));
  EXPECT_FALSE(bytes.ends_with("\r\n"));

  const ListRead imported = ReadListForJob({.path = dir_ / "list.txt"});
  EXPECT_EQ(imported.failure, ListRead::Failure::kNone);
  EXPECT_EQ(imported.bad_lines, 0u);
  EXPECT_EQ(imported.rows, kRows);
}

TEST_F(ListCommandsTest, EmptyListExportsNothing) {
  ItemList list;
  EXPECT_EQ(ExportList(list, dir_ / "list.txt").status, Status::kNothingToDo);
  EXPECT_FALSE(fs::exists(dir_ / "list.txt"));
}

TEST_F(ListCommandsTest, AnImportedFileGivesItsGoodLinesAndNamesTheOthers) {
  ASSERT_TRUE(ReplaceFileAtomically(
      dir_ / "list.txt",
      Utf8ToGbk("a||1||2||http://x\r\nthree||fields||\r\n\r\nb||2||||http://y\r\n"
                "c||3||4||5||6")));
  const ListRead read = ReadListForJob({.path = dir_ / "list.txt"});
  EXPECT_EQ(read.rows,
            (std::vector<ItemRow>{{"a", "2", "http://x", "1"}, {"b", "", "http://y", "2"}}));
  EXPECT_EQ(read.bad_lines, 2u);

  ASSERT_TRUE(ReplaceFileAtomically(dir_ / "none.txt", "no valid line"));
  const ListRead none = ReadListForJob({.path = dir_ / "none.txt"});
  EXPECT_TRUE(none.rows.empty());
  EXPECT_EQ(none.bad_lines, 1u);
}

TEST_F(ListCommandsTest, UnwritableFilesLeaveTheListAndSayWhy) {
  ItemList list;
  list.Append({"keep", "", "", ""});
  EXPECT_EQ(ReadListForJob({.path = dir_ / "missing.txt"}).failure, ListRead::Failure::kMissing);
  const ListCommandOutcome exported = ExportList(list, dir_ / "no-folder" / "list.txt");
  EXPECT_EQ(exported.status, Status::kFailed);
  EXPECT_NE(exported.message.find("no-folder"), std::string::npos);
  EXPECT_EQ(WriteListWorkbook(list, dir_ / "no-folder" / "list.xlsx").status, Status::kFailed);
  EXPECT_EQ(list.RowCount(), 1);
  ClearList(list);
  EXPECT_EQ(list.RowCount(), 0);
}

// The spreadsheet library opens files by narrow names of its own; the sheet still lands under a
// Chinese folder and file name, and nothing else is left there.
TEST_F(ListCommandsTest, WorkbookIsWrittenUnderAChineseFolderAndFileName) {
  ItemList list;
  for (const ItemRow& row : kRows) list.Append(row);
  const fs::path folder = dir_ / PathFromUtf8("表格 文件夹");
  fs::create_directories(folder);
  const fs::path file = folder / PathFromUtf8("宝贝列表.xlsx");
  const ListCommandOutcome written = WriteListWorkbook(list, file);
  ASSERT_EQ(written.status, Status::kDone) << written.message;
  const std::optional<std::string> bytes = ReadWholeFile(file);
  ASSERT_TRUE(bytes.has_value());
  EXPECT_TRUE(bytes->starts_with("PK")) << "not a zip package";
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST_F(ListCommandsTest, WorkbookHoldsHeadersAndEveryCellAsText) {
  ItemList list;
  for (const ItemRow& row : kRows) list.Append(row);
  const fs::path file = dir_ / "temp.xlsx";
  ASSERT_TRUE(ReplaceFileAtomically(file, "an older file"));
  ASSERT_EQ(WriteListWorkbook(list, file).status, Status::kDone);

  const std::string sheet = Unzip(file, "xl/worksheets/sheet1.xml");
  const std::string strings = Unzip(file, "xl/sharedStrings.xml");
  const std::string styles = Unzip(file, "xl/styles.xml");
  ASSERT_FALSE(sheet.empty()) << "not a readable .xlsx";

  // Every cell has the style whose number format is text ("@"); every cell with a value holds a
  // shared string (t="s"), never a number. The empty price is a blank cell of that style.
  const std::regex cell("<c r=\"([A-Z]+[0-9]+)\"([^>/]*)(/?)>");
  int cells = 0;
  for (auto it = std::sregex_iterator(sheet.begin(), sheet.end(), cell);
       it != std::sregex_iterator(); ++it, ++cells) {
    const std::string attributes = (*it)[2];
    const bool blank = (*it)[3] == "/";
    EXPECT_EQ(attributes.find("t=\"s\"") != std::string::npos, !blank) << (*it)[1];
    // The s attribute is a zero-based index into cellXfs, so 1 means the second xf, the one
    // text_style picks out below.
    EXPECT_NE(attributes.find("s=\"1\""), std::string::npos) << (*it)[1];
  }
  EXPECT_EQ(cells, 4 * 3);
  // Captures the format id of the second xf; the check after it wants a format with that id and
  // the code "@", whatever the id is.
  const std::regex text_style("<cellXfs count=\"2\"><xf [^>]*/><xf numFmtId=\"([0-9]+)\"");
  std::smatch style;
  ASSERT_TRUE(std::regex_search(styles, style, text_style)) << styles;
  EXPECT_NE(styles.find("numFmtId=\"" + style[1].str() + "\" formatCode=\"@\""), std::string::npos);

  // The texts, in order: headers, then name, price, address of each row; numbers stay as typed.
  std::vector<std::string> texts;
  const std::regex text("<t[^>]*>([^<]*)</t>");
  for (auto it = std::sregex_iterator(strings.begin(), strings.end(), text);
       it != std::sregex_iterator(); ++it) {
    texts.push_back((*it)[1]);
  }
  // The strings are compared in their XML form, so "&" and the angle brackets appear as entities
  // while the quotes stay plain.
  for (const char* expected : {"宝贝名称", "宝贝价格", "宝贝地址", "红色 T恤", "12.50", "1e5",
                               "A&amp;B &lt;特价&gt; \"款\""}) {
    EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end()) << expected;
  }
  // Whole strings are compared, so the address ending in id=0012 does not count as a match.
  EXPECT_EQ(std::find(texts.begin(), texts.end(), "0012"), texts.end())
      << "item numbers are not exported";
}

}  // namespace
}  // namespace corvane
