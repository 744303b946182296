#include "package/package_format.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/activity_log.h"
#include "base/clock.h"
#include "base/encoding.h"
#include "base/files.h"
#include "support/test_support.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

using Record = std::vector<std::string>;

// A strict CSV reader: fields separated by ",", records ended by CR LF, a quoted field may hold
// anything with its quotes doubled and must be followed by "," or the record's end. nullopt for
// text that breaks these rules (a stray quote, a record without CR LF).
std::optional<std::vector<Record>> ParseCsv(std::string_view text) {
  std::vector<Record> records;
  size_t i = 0;
  // Each pass reads one record. Empty text gives an empty list, which is not the same as nullopt.
  while (i < text.size()) {
    Record record;
    while (true) {
      std::string field;
      // A quote opens a quoted field only as the field's first character; further on in an
      // unquoted field it is an error.
      if (i < text.size() && text[i] == '"') {
        ++i;
        while (true) {
          // The text ended before the closing quote.
          if (i >= text.size()) return std::nullopt;
          if (text[i] == '"') {
            // Two quotes in a row stand for one and the field goes on; a single one closes it. For
            // "a""b" the reader keeps a, sees the pair, adds one quote and moves by 2, keeps b,
            // and stops at the last quote with a"b.
            if (i + 1 < text.size() && text[i + 1] == '"') {
              field.push_back('"');
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          field.push_back(text[i++]);
        }
      } else {
        // A lone LF also ends the field, but then fails the CR LF check below, so line breaks are
        // accepted only inside quotes.
        while (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n') {
          if (text[i] == '"') return std::nullopt;
          field.push_back(text[i++]);
        }
      }
      record.push_back(std::move(field));
      // A comma promises another field, even an empty one: "a," followed by CR LF gives two
      // fields.
      if (i < text.size() && text[i] == ',') {
        ++i;
        continue;
      }
      // Whatever follows a field other than a comma must be CR LF. At the end of the text substr
      // returns an empty view, so a last record without its line end is rejected here too.
      if (text.substr(i, 2) != "\r\n") return std::nullopt;
      i += 2;
      break;
    }
    records.push_back(std::move(record));
  }
  return records;
}

// What the worker's field stage leaves in a record: quoted fields carry their quotes doubled.
std::string Doubled(std::string_view text) {
  std::string out;
  for (char c : text) {
    out.push_back(c);
    if (c == '"') out.push_back('"');
  }
  return out;
}

ItemRecord SampleRecord() {
  ItemRecord r;
  r.title = "连衣裙 新款";
  r.cid = "50010850";
  r.seller_cids = "1,2";
  r.state = "浙江";
  r.city = "杭州";
  r.price = "99.5";
  r.num = "30";
  r.features = "mysize_tp:-1";
  r.item_size = "bulk:0.5";
  r.item_weight = "1.2";
  r.food_security = "contact:;design_code:;supplier:;";
  r.valid_thru = "7";
  r.freight_payer = "2";
  r.ems_fee = "20.00";
  r.express_fee = "10.00";
  r.post_fee = "5.00";
  r.list_time = "2024-03-05 06:07:08";
  r.props = "20000:3275069;";
  r.modified = "2024-03-06 00:00:00";
  r.approve_status = "200";
  r.has_warranty = "1";
  r.sku_props = "5:10:o1:1627207:28341;;";
  r.input_pids = "20000";
  r.input_str = "品牌";
  r.outer_id = "A-1";
  r.property_alias = "1627207:28341:红色;";
  r.desc = "<p>好，好</p>";
  r.wireless_desc = "<txt>w</txt>";
  r.num_iid = "4012";
  r.PictureList = "A:0:0:|;";
  return r;
}

// Layout 4 has a single header line. Layout 5 has three: a version line, the field names and the
// Chinese titles.
TEST(PackageFormatTest, HeadersAreExactlyTheLayoutsLines) {
  EXPECT_EQ(PackageHeader(4),
            "宝贝名称,宝贝类目,店铺类目,新旧程度,省,城市,出售方式,宝贝价格,加价幅度,宝贝数量,"
            "有效期,运费承担,平邮,EMS,快递,付款方式,支付宝,发票,保修,自动重发,放入仓库,橱窗推荐,"
            "开始时间,心情故事,宝贝描述,宝贝图片,宝贝属性,团购价,最小团购件数,邮费模版ID,会员打折,"
            "修改时间,上传状态,图片状态,返点比例,新图片,视频,销售属性组合,用户输入ID串,"
            "用户输入名-值对,商家编码,销售属性别名,代充类型,宝贝编号,数字ID,宝贝链接 \r\n");
  const auto header4 = ParseCsv(PackageHeader(4));
  ASSERT_TRUE(header4);
  ASSERT_EQ(header4->size(), 1u);
  EXPECT_EQ((*header4)[0].size(), 46u);
  // The space after the last title is part of the expected line, so trimming the header would
  // break this.
  EXPECT_EQ((*header4)[0].back(), "宝贝链接 ");

  const std::string header5 = PackageHeader(5);
  // One text and 47 commas make 48 fields, so the version line is as wide as the two lines under
  // it.
  EXPECT_TRUE(header5.starts_with("version 1.00" + std::string(47, ',') + "\r\ntitle,cid,"));
  EXPECT_TRUE(header5.ends_with(",物流重量,无线详情\r\n"));
  const auto lines = ParseCsv(header5);
  ASSERT_TRUE(lines);
  ASSERT_EQ(lines->size(), 3u);
  for (const Record& line : *lines) EXPECT_EQ(line.size(), 48u);
  // Checking the same index in both lines shows that the field names and the Chinese titles stay
  // aligned.
  EXPECT_EQ((*lines)[1][17], "approve_status");
  EXPECT_EQ((*lines)[2][17], "放入仓库");
  EXPECT_EQ((*lines)[1][43], "foodparame");
  EXPECT_EQ((*lines)[2][47], "无线详情");

  // Any layout but 4 gets the 5.x lines.
  EXPECT_EQ(PackageHeader(0), header5);
  EXPECT_EQ(PackageHeader(7), header5);
}

// One record goes through both layouts, so the two texts show where they differ. For example, the
// fourth column is 0 in layout 4 and 1 in layout 5, and the seventh is quoted only in layout 4.
// Layout 4 also repeats the item number, first quoted and then bare, and ends with the item's
// link.
TEST(PackageFormatTest, OrdinaryRowsAreTheLayoutsTemplates) {
  const ItemRecord r = SampleRecord();
  EXPECT_EQ(BuildPackageRow(r, 4, "detail.mall.test"),
            "|*|连衣裙 新款|*|,50010850,|*|1,2|*|,0,|*|浙江|*|,|*|杭州|*|,|*|1|*|,99.5,0,30,7,2,"
            "5.00,20.00,10.00,,,0,1,1,0,1,|*|2024-03-05 06:07:08|*|,,|*|<p>好，好</p>|*|,,"
            "|*|20000:3275069;|*|,,,0,0,|*|2024-03-06 00:00:00|*|,200,,0,|*|A:0:0:|;|*|,|*||*|,"
            "|*|5:10:o1:1627207:28341;;|*|,|*|20000|*|,|*|品牌|*|,|*|A-1|*|,"
            "|*|1627207:28341:红色;;|*|,0,|*|4012|*|,4012,"
            "|*|http://detail.mall.test/item.htm?id=4012&|*|\r\n");
  EXPECT_EQ(BuildPackageRow(r, 5, "detail.mall.test"),
            "|*|连衣裙 新款|*|,50010850,|*|1,2|*|,1,|*|浙江|*|,|*|杭州|*|,1,99.5,0,30,7,2,"
            "5.00,20.00,10.00,0,1,1,0,|*|2024-03-05 06:07:08|*|,|*|<p>好，好</p>|*|,"
            "|*|20000:3275069;|*|,0,0,|*|2024-03-06 00:00:00|*|,200,,0,|*|A:0:0:|;|*|,|*||*|,"
            "|*|5:10:o1:1627207:28341;;|*|,|*|20000|*|,|*|品牌|*|,|*|A-1|*|,"
            "|*|1627207:28341:红色;|*|,0,4012,0,2,,1,0,0,contact:;design_code:;supplier:;,"
            "|*|mysize_tp:-1|*|,bulk:0.5,1.2,|*|<txt>w</txt>|*|\r\n");
}

// An unknown layout gives an empty row, although PackageHeader answers it with the 5.x lines. A
// header alone therefore does not show that a layout is supported.
TEST(PackageFormatTest, OnlyLayoutsFourAndFiveBuildARow) {
  const ItemRecord r = SampleRecord();
  for (int layout : {0, 3, 6, -4}) {
    SCOPED_TRACE(layout);
    EXPECT_EQ(BuildPackageRow(r, layout, "m"), "");
  }
}

TEST(PackageFormatTest, PropertyAliasGetsASecondSemicolonOnlyInTheFourLayout) {
  ItemRecord r = SampleRecord();
  r.property_alias = "a:b:红色;";  // as the field stage leaves it
  const auto rows4 = ParseCsv(ReplaceQuotePlaceholders(BuildPackageRow(r, 4, "m")));
  const auto rows5 = ParseCsv(ReplaceQuotePlaceholders(BuildPackageRow(r, 5, "m")));
  ASSERT_TRUE(rows4 && rows5);
  EXPECT_EQ((*rows4)[0][41], "a:b:红色;;");
  EXPECT_EQ((*rows5)[0][34], "a:b:红色;");
}

// Every record field with its column in each layout (0-based; -1 when the layout has none) and
// whether the layout quotes it (the field stage then doubles its quotes).
struct FieldColumn {
  const char* name;
  // A pointer to member lets a single loop set whichever field the table row names.
  std::string ItemRecord::*field;
  int column4;
  int column5;
  // Decides how the test prepares a text: doubled first for a quoted field, raw for the others,
  // which BuildPackageRow has to quote itself when the text needs it.
  bool quoted;
};

// The indexes must match the header lines above. property_alias, which gains a semicolon in layout
// 4, and num_iid, which fills several columns there, have tests of their own.
const FieldColumn kFieldColumns[] = {
    {"title", &ItemRecord::title, 0, 0, true},
    {"cid", &ItemRecord::cid, 1, 1, false},
    {"seller_cids", &ItemRecord::seller_cids, 2, 2, true},
    {"state", &ItemRecord::state, 4, 4, true},
    {"city", &ItemRecord::city, 5, 5, true},
    {"price", &ItemRecord::price, 7, 7, false},
    {"num", &ItemRecord::num, 9, 9, false},
    {"valid_thru", &ItemRecord::valid_thru, 10, 10, false},
    {"freight_payer", &ItemRecord::freight_payer, 11, 11, false},
    {"post_fee", &ItemRecord::post_fee, 12, 12, false},
    {"ems_fee", &ItemRecord::ems_fee, 13, 13, false},
    {"express_fee", &ItemRecord::express_fee, 14, 14, false},
    {"has_warranty", &ItemRecord::has_warranty, 18, 16, false},
    {"list_time", &ItemRecord::list_time, 22, 19, true},
    {"desc", &ItemRecord::desc, 24, 20, true},
    {"props", &ItemRecord::props, 26, 21, true},
    {"modified", &ItemRecord::modified, 31, 24, true},
    {"approve_status", &ItemRecord::approve_status, 32, 25, false},
    {"PictureList", &ItemRecord::PictureList, 35, 28, true},
    {"sku_props", &ItemRecord::sku_props, 37, 30, true},
    {"input_pids", &ItemRecord::input_pids, 38, 31, true},
    {"input_str", &ItemRecord::input_str, 39, 32, true},
    {"outer_id", &ItemRecord::outer_id, 40, 33, true},
    {"food_security", &ItemRecord::food_security, -1, 43, false},
    {"features", &ItemRecord::features, -1, 44, true},
    {"item_size", &ItemRecord::item_size, -1, 45, false},
    {"item_weight", &ItemRecord::item_weight, -1, 46, false},
    {"wireless_desc", &ItemRecord::wireless_desc, -1, 47, true},
};

// Besides CSV's own special characters, these are pieces of the placeholder that can join with the
// one enclosing a field. A text ending in |* followed by the closing |*| reads |*|*|, where a
// plain replacement from the left would take the first three characters and leave *| behind.
const char* const kHostileTexts[] = {
    "\"",     "a\"b",   "\"\"",   ",",      "1,2",       "a,\"b\",c", "\r\n",      "x\ny",
    "\r",     "|*|",    "a|*|b",  "|*",     "a|*",       "|",         "*|",        "|*|*|",
    "||*||",  "a|*|*",  "\"|*|,", "|*|\"",  "|*|,|*|",   ",|*",       "x|*|\r\n|", "\"\r\n,",
    "|*||*|", "*|*|*|", "q\"|*",  "|*|,\"", "中|*文,\"", "",
};

// Every listed field is tried with every text in both layouts, one field at a time. The row must
// still read as one record of full width with the text in its own column.
TEST(PackageFormatTest, NoFieldTextShiftsTheColumns) {
  for (const FieldColumn& column : kFieldColumns) {
    for (const char* hostile : kHostileTexts) {
      SCOPED_TRACE(std::string(column.name) + " = [" + hostile + "]");
      ItemRecord r = SampleRecord();
      r.*column.field = column.quoted ? Doubled(hostile) : std::string(hostile);
      // The file shows the text with every placeholder as a quote.
      const std::string shown = ReplaceQuotePlaceholders(hostile);
      for (int layout : {4, 5}) {
        SCOPED_TRACE(layout);
        const auto rows = ParseCsv(ReplaceQuotePlaceholders(BuildPackageRow(r, layout, "m")));
        ASSERT_TRUE(rows);
        ASSERT_EQ(rows->size(), 1u);
        ASSERT_EQ((*rows)[0].size(), layout == 4 ? 46u : 48u);
        const int index = layout == 4 ? column.column4 : column.column5;
        // A field that the layout lacks has no column to compare, but the width has already been
        // checked.
        if (index >= 0) {
          EXPECT_EQ((*rows)[0][index], shown);
        }
      }
    }
  }
}

TEST(PackageFormatTest, ItemNumberAndLinkCannotShiftTheColumns) {
  for (const char* hostile : kHostileTexts) {
    SCOPED_TRACE(std::string("[") + hostile + "]");
    ItemRecord r = SampleRecord();
    // The text goes in without Doubled, so the doubling of its quotes is left to BuildPackageRow.
    // In layout 4 it must survive in three places: the quoted number, the bare number and the
    // link.
    r.num_iid = hostile;
    const auto rows4 = ParseCsv(ReplaceQuotePlaceholders(BuildPackageRow(r, 4, "mall.test")));
    ASSERT_TRUE(rows4);
    ASSERT_EQ((*rows4)[0].size(), 46u);
    const std::string shown = ReplaceQuotePlaceholders(hostile);
    EXPECT_EQ((*rows4)[0][43], shown);
    EXPECT_EQ((*rows4)[0][44], shown);
    EXPECT_EQ((*rows4)[0][45], ReplaceQuotePlaceholders(
                                   std::string("http://mall.test/item.htm?id=") + hostile + "&"));
    const auto rows5 = ParseCsv(ReplaceQuotePlaceholders(BuildPackageRow(r, 5, "mall.test")));
    ASSERT_TRUE(rows5);
    ASSERT_EQ((*rows5)[0].size(), 48u);
    EXPECT_EQ((*rows5)[0][36], shown);
  }
}

// These two fields are normally written bare, as 99.5 is in the sample row. A comma or a quote
// makes the row enclose them, and a"b also gets its quote doubled to a""b.
TEST(PackageFormatTest, UnquotedFieldWithACommaIsQuoted) {
  ItemRecord r = SampleRecord();
  r.cid = "1,2";
  r.price = "a\"b";
  const std::string row = BuildPackageRow(r, 5, "m");
  EXPECT_NE(row.find(",|*|1,2|*|,"), std::string::npos);
  EXPECT_NE(row.find(",|*|a\"\"b|*|,"), std::string::npos);
}

// The description arrives already doubled and must pass through as it is. Doubling it again would
// turn each pair into four quotes, and the field would read back with two quotes on each side of
// x.
TEST(PackageFormatTest, AnswerQuotesInAQuotedFieldStayDoubled) {
  // A raw quote and "&quot;" both arrive doubled from the field stage.
  ItemRecord r = SampleRecord();
  r.desc = "<img src=\"\"x\"\">";
  const std::string row = BuildPackageRow(r, 4, "m");
  EXPECT_NE(row.find(",|*|<img src=\"\"x\"\">|*|,"), std::string::npos);
  const auto rows = ParseCsv(ReplaceQuotePlaceholders(row));
  ASSERT_TRUE(rows);
  EXPECT_EQ((*rows)[0][24], "<img src=\"x\">");
}

class WritePackageTest : public ::testing::Test {
 protected:
  testing_support::ScratchFolder scratch_{"corvane-package"};
  const fs::path dir_ = scratch_.path();
  ActivityLog log_;
  // 2024-03-05 06:07:08 UTC.
  FixedClock clock_{1709618828000, 0};
};

TEST_F(WritePackageTest, WritesHeaderAndRowsAsGbkAndLogsSuccess) {
  const std::string path = (dir_ / "out.csv").string();
  const ItemRecord r = SampleRecord();
  const std::string rows = BuildPackageRow(r, 5, "m") + BuildPackageRow(r, 5, "m");
  ASSERT_TRUE(WritePackage(path, 5, rows, log_, clock_));

  const auto bytes = ReadWholeFile(path);
  ASSERT_TRUE(bytes);
  // "宝贝" in GBK, at the start of the 5.x header's third line.
  EXPECT_NE(bytes->find("\r\n\xB1\xA6\xB1\xB4"), std::string::npos);
  const std::string text = GbkToUtf8(*bytes);
  EXPECT_EQ(text, ReplaceQuotePlaceholders(PackageHeader(5) + rows));
  EXPECT_EQ(text.find("|*|"), std::string::npos);
  const auto records = ParseCsv(text);
  ASSERT_TRUE(records);
  EXPECT_EQ(records->size(), 5u);  // three header lines and two rows
  // The line names where the package went.
  EXPECT_EQ(log_.Lines(),
            std::vector<std::string>{"2024年3月5日6时7分8秒 文件写成功！" + path + "\r\n"});
}

TEST_F(WritePackageTest, ExistingFileIsReplacedNotAppendedTo) {
  const std::string path = (dir_ / "out.csv").string();
  // The old content is much longer than the new header, so any part of it left behind would make
  // the comparison fail. Passing no rows is allowed and yields a file with just the header.
  ASSERT_TRUE(ReplaceFileAtomically(path, std::string(10000, 'x')));
  ASSERT_TRUE(WritePackage(path, 4, "", log_, clock_));
  EXPECT_EQ(ReadWholeFile(path), Utf8ToGbk(PackageHeader(4)));
}

TEST_F(WritePackageTest, PlaceholderInADescriptionBecomesAQuoteOfTheField) {
  const std::string path = (dir_ / "out.csv").string();
  ItemRecord r = SampleRecord();
  r.desc = "a|*|b";
  ASSERT_TRUE(WritePackage(path, 4, BuildPackageRow(r, 4, "m"), log_, clock_));
  const std::string text = GbkToUtf8(*ReadWholeFile(path));
  // The placeholder inside the field ends up as a doubled quote, not as a bare one that would
  // close the field early.
  EXPECT_NE(text.find(",\"a\"\"b\","), std::string::npos);
  const auto records = ParseCsv(text);
  ASSERT_TRUE(records);
  ASSERT_EQ(records->size(), 2u);
  // Layout 4 has one header line, so record 1 is the item's row, and column 24 is its description.
  EXPECT_EQ((*records)[1][24], "a\"b");
}

TEST_F(WritePackageTest, FailedWriteIsLoggedAndLeavesNoFile) {
  // The parent directory does not exist, so the write has to fail; WritePackage is not expected to
  // create it.
  const fs::path path = dir_ / "missing" / "out.csv";
  EXPECT_FALSE(
      WritePackage(path.string(), 5, BuildPackageRow(SampleRecord(), 5, "m"), log_, clock_));
  EXPECT_FALSE(fs::exists(path));
  const std::vector<std::string> lines = log_.Lines();
  ASSERT_EQ(lines.size(), 1u);
  const std::string prefix = "2024年3月5日6时7分8秒 文件写失败！";
  EXPECT_TRUE(lines[0].starts_with(prefix)) << lines[0];
  // The 2 stands for the closing CR LF, so a longer line must hold some text after the prefix.
  EXPECT_GT(lines[0].size(), prefix.size() + 2);  // a reason follows
  EXPECT_TRUE(lines[0].ends_with("\r\n"));
  EXPECT_EQ(lines[0].find("文件写成功"), std::string::npos);
}

}  // namespace
}  // namespace corvane
