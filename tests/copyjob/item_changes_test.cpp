/*
 * Checks that stored SKU text parses into entries, that two snapshots of one item compare to the
 * right change flags, and that those flags are put into Chinese wording. The main test alters a
 * copy of one base snapshot per case, runs CompareItem on the pair and hands the result to
 * DescribeChanges.
 */
#include "copyjob/item_changes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

TEST(ItemChangesTest, SkuTextSplitsIntoSkusWithPropertiesOfSeveralPairs) {
  // A piece with several colons opens a SKU, and its last two fields are the first property pair;
  // a plain pair such as 20509:28315 continues the SKU before it. So 12:0:A:B:1627207:28321 leaves
  // A:B as the outer id.
  const std::vector<SkuEntry> skus =
      ParseSkuProps("10:5::1627207:28320;20509:28315;12:0:A:B:1627207:28321;;");
  ASSERT_EQ(skus.size(), 2u);
  EXPECT_EQ(skus[0].price, "10");
  EXPECT_EQ(skus[0].quantity, "5");
  EXPECT_EQ(skus[0].outer_id, "");
  EXPECT_EQ(skus[0].properties, "1627207:28320;20509:28315");
  EXPECT_EQ(skus[1].outer_id, "A:B");
  EXPECT_EQ(skus[1].properties, "1627207:28321");
  EXPECT_TRUE(ParseSkuProps(";").empty());
}

struct Case {
  const char* name;
  ItemSnapshot after;
  // price and stock are also expected when just a SKU differs and the item's own price and num
  // stay equal. An empty description stands for no change.
  bool price, stock, sku, title, taken_down;
  const char* description;
};

TEST(ItemChangesTest, EachKindOfChangeIsFoundAndWorded) {
  const ItemSnapshot before{"连衣裙", "12.5", "30", "10:10::1:1;2:1;11:20::1:2;2:1;;", true};
  const auto with = [&](auto change) {
    ItemSnapshot s = before;
    change(s);
    return s;
  };
  const std::vector<Case> cases = {
      {"nothing", before, false, false, false, false, false, ""},
      {"reordered SKUs and pairs",
       with([](ItemSnapshot& s) { s.sku_props = "11:20::2:1;1:2;10:10::1:1;2:1;;"; }), false, false,
       false, false, false, ""},
      {"price", with([](ItemSnapshot& s) { s.price = "13.9"; }), true, false, false, false, false,
       "价格 12.5 → 13.9"},
      {"stock", with([](ItemSnapshot& s) { s.num = "0"; }), false, true, false, false, false,
       "库存 30 → 0"},
      {"sku price and quantity",
       with([](ItemSnapshot& s) { s.sku_props = "10:0::1:1;2:1;15:20::1:2;2:1;;"; }), true, true,
       true, false, false, "SKU 1:1;2:1 库存 10 → 0；SKU 1:2;2:1 价格 11 → 15"},
      {"sku added and gone",
       with([](ItemSnapshot& s) { s.sku_props = "10:10::1:1;2:1;11:7::1:3;;"; }), false, true, true,
       false, false, "新增SKU 1:3（库存 7）；SKU已删除 1:2;2:1"},
      {"title", with([](ItemSnapshot& s) { s.title = "新款连衣裙"; }), false, false, false, true,
       false, "标题 连衣裙 → 新款连衣裙"},
      {"not for sale", with([](ItemSnapshot& s) {
         // The price differs too, yet a taken-down item reports nothing else: the price flag stays
         // false and the text is the single phrase.
         s.on_sale = false;
         s.price = "1";
       }),
       false, false, false, false, true, "已下架"},
      {"does not exist", with([](ItemSnapshot& s) { s.exists = false; }), false, false, false,
       false, true, "已下架"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ItemChanges changes = CompareItem(before, c.after);
    EXPECT_EQ(changes.price_change(), c.price);
    EXPECT_EQ(changes.stock_change(), c.stock);
    EXPECT_EQ(changes.sku_change(), c.sku);
    EXPECT_EQ(changes.title_changed, c.title);
    EXPECT_EQ(changes.taken_down, c.taken_down);
    EXPECT_EQ(changes.any(), std::string(c.description) != "");
    EXPECT_EQ(DescribeChanges(changes), c.description);
  }
}

TEST(ItemChangesTest, AnItemOffSaleInThePackageIsComparedAsAnyOther) {
  ItemSnapshot before{"t", "1", "2", ";", false};
  ItemSnapshot after = before;
  // Off sale on both sides is no change, and it does not hide the price difference that follows.
  EXPECT_FALSE(CompareItem(before, after).any());
  after.price = "3";
  EXPECT_TRUE(CompareItem(before, after).price_change());
}

}  // namespace
}  // namespace corvane
