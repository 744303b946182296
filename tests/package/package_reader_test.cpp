#include "package/package_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/encoding.h"
#include "package/package_format.h"

namespace corvane {
namespace {

// A record whose texts hold what could shift columns: commas, quotes, the placeholder, line
// breaks, Chinese.
ItemRecord HostileRecord(const std::string& id) {
  ItemRecord r;
  r.title = "女装, \"\"新款\"\" |*| 连衣裙";
  r.cid = "50010850";
  r.price = "128.5";
  r.num = "30";
  r.props = "20000:1;";
  r.sku_props = "10:5::1627207:28320;20509:28315;12:0:SKU1:1627207:28321;;";
  r.desc = "<p>一，二\r三</p>";
  r.wireless_desc = "a\nb";
  r.approve_status = "200";
  r.property_alias = ";";
  r.PictureList = "0123456789abcdef0123456789abcdef:1:0:|;";
  r.num_iid = id;
  return r;
}

std::string PackageBytes(int layout, const std::vector<ItemRecord>& records) {
  std::string text = PackageHeader(layout);
  for (const ItemRecord& r : records) text += BuildPackageRow(r, layout, "mall.localhost");
  return Utf8ToGbk(ReplaceQuotePlaceholders(text));
}

TEST(PackageReaderTest, ReadsBackWhatTheWriterWroteInBothLayouts) {
  for (const int layout : {4, 5}) {
    SCOPED_TRACE(layout);
    const PackageRead read =
        ParsePackage(PackageBytes(layout, {HostileRecord("1001"), HostileRecord("1002")}));
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.layout, layout);
    ASSERT_EQ(read.rows.size(), 2u);
    const PackageColumns c = ColumnsOf(layout);
    const PackageRow& row = read.rows[1];
    ASSERT_EQ(row.spans.size(), static_cast<size_t>(c.count));
    EXPECT_EQ(row.Field(c.title), "女装, \"新款\" \" 连衣裙");
    EXPECT_EQ(row.Field(c.price), "128.5");
    EXPECT_EQ(row.Field(c.num), "30");
    EXPECT_EQ(row.Field(c.sku_props), HostileRecord("").sku_props);
    EXPECT_EQ(row.Field(c.num_iid), "1002");
    EXPECT_EQ(row.Field(c.upload_status), "200");
    EXPECT_EQ(row.Field(c.warehouse), layout == 4 ? "0" : "1");
    // The header counts its lines; the first row's description breaks a line in 4.x.
    EXPECT_EQ(read.rows[0].line, layout == 4 ? 2u : 4u);
    // Fields put back together give the row's own bytes.
    std::string joined;
    for (size_t i = 0; i < row.spans.size(); ++i) {
      joined += (i ? "," : "") + std::string(row.RawField(i));
    }
    EXPECT_EQ(joined, row.bytes);
  }
}

TEST(PackageReaderTest, RowsThatCannotBeReadAreEachNamedAndThePackageRefused) {
  std::string bytes = PackageBytes(5, {HostileRecord("1001")});
  bytes += Utf8ToGbk("\"短行\",1,2\r\n");
  std::string no_id = PackageBytes(5, {HostileRecord("12x")});
  bytes += no_id.substr(Utf8ToGbk(PackageHeader(5)).size());
  bytes += "\"\xff\xff\"" + std::string(47, ',') + "\r\n";
  bytes += "\"open quote,\r\n";
  const PackageRead read = ParsePackage(bytes);
  EXPECT_EQ(read.failure, PackageRead::Failure::kBadRows);
  ASSERT_EQ(read.problems.size(), 4u);
  // The first row's wireless description breaks its line: the short row is on line 6.
  EXPECT_EQ(read.problems[0].line, 6u);
  EXPECT_EQ(read.problems[0].reason, "有 3 列，5.x 数据包应为 48 列");
  EXPECT_EQ(read.problems[1].line, 7u);
  EXPECT_EQ(read.problems[1].reason, "数字ID不是宝贝编号：12x");
  EXPECT_EQ(read.problems[2].reason, "不是GBK文本");
  EXPECT_EQ(read.problems[3].reason, "引号没有结束");
}

TEST(PackageReaderTest, AFileWithoutEitherHeaderIsNoPackage) {
  EXPECT_EQ(ParsePackage(Utf8ToGbk("宝贝名称,宝贝类目\r\n")).failure,
            PackageRead::Failure::kNotPackage);
  // The 4.x header without its closing space is another program's file.
  std::string header = Utf8ToGbk(PackageHeader(4));
  header.erase(header.size() - 3, 1);
  EXPECT_EQ(ParsePackage(header).failure, PackageRead::Failure::kNotPackage);
  EXPECT_TRUE(ParsePackage(Utf8ToGbk(PackageHeader(4))).ok());
}

}  // namespace
}  // namespace corvane
