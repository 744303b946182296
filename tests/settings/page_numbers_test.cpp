#include "settings/page_numbers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

using Box = UnusableNumber::Box;

// A fresh setup leaves the number boxes empty; ticking a box then must not make every price 0 or
// empty every quantity.
TEST(PageNumbersTest, TickedBoxesWithoutAUsableNumberAreNamedInThePagesOrder) {
  const struct {
    const char* name;
    bool price_adjust;
    const char* percent;
    const char* decimals;
    bool stock_unify;
    const char* stock;
    bool rules;  // a price rule takes the percentage's place
    std::vector<UnusableNumber> unusable;
  } kCases[] = {
      {"fresh setup, nothing ticked", false, "", "", false, "", false, {}},
      {"price ticked, box empty", true, "", "", false, "", false, {{Box::kPricePercent, ""}}},
      {"price ticked, blanks", true, "  ", "", false, "", false, {{Box::kPricePercent, "  "}}},
      {"price ticked, words", true, "abc", "2", false, "", false, {{Box::kPricePercent, "abc"}}},
      {"price zero", true, "0", "", false, "", false, {{Box::kPricePercent, "0"}}},
      {"price negative", true, "-10", "", false, "", false, {{Box::kPricePercent, "-10"}}},
      {"price too large", true, "10000.5", "", false, "", false, {{Box::kPricePercent, "10000.5"}}},
      {"price half a number", true, "1.", "", false, "", false, {{Box::kPricePercent, "1."}}},
      {"price usable", true, " 87.5 ", "2", false, "", false, {}},
      {"decimals empty keep every digit", true, "120", "", false, "", false, {}},
      {"decimals out of range", true, "120", "7", false, "", false, {{Box::kPriceDecimals, "7"}}},
      {"decimals not a number", true, "120", "x", false, "", false, {{Box::kPriceDecimals, "x"}}},
      {"rules set the percentage aside", true, "", "x", false, "", true, {}},
      {"stock ticked, box empty", false, "", "", true, "", false, {{Box::kStockValue, ""}}},
      {"stock not whole", false, "", "", true, "1.5", false, {{Box::kStockValue, "1.5"}}},
      {"stock negative", false, "", "", true, "-5", false, {{Box::kStockValue, "-5"}}},
      {"stock too large",
       false,
       "",
       "",
       true,
       "10000000000000000001",
       false,
       {{Box::kStockValue, "10000000000000000001"}}},
      {"stock usable", false, "", "", true, " 007 ", false, {}},
      {"not ticked, words", false, "abc", "x", false, "abc", false, {}},
      {"both ticked and empty",
       true,
       "",
       "",
       true,
       "",
       false,
       {{Box::kPricePercent, ""}, {Box::kStockValue, ""}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    SettingsPage page;
    page.price_adjust = c.price_adjust;
    page.price_percent = c.percent;
    page.price_decimals = c.decimals;
    page.stock_unify = c.stock_unify;
    page.stock_value = c.stock;
    if (c.rules) page.price_rules.push_back({});
    EXPECT_EQ(UnusableNumbers(page), c.unusable);
  }
}

TEST(PageNumbersTest, TheMessageNamesEachBoxAndWhatIsWrong) {
  const struct {
    UnusableNumber number;
    const char* line;
  } kCases[] = {
      {{Box::kPricePercent, ""}, "“价格调整”已勾选，但百分比没有填写"},
      {{Box::kPricePercent, "abc"}, "“价格调整”已勾选，但百分比“abc”不是大于0、不超过10000的数字"},
      {{Box::kPriceDecimals, "7"}, "“价格调整”已勾选，但保留小数位“7”不是0到6的整数"},
      {{Box::kStockValue, " "}, "“库存统一为”已勾选，但库存数量没有填写"},
      {{Box::kStockValue, "x"}, "“库存统一为”已勾选，但库存数量“x”不是整数"},
  };
  for (const auto& c : kCases) EXPECT_EQ(UnusableNumberLine(c.number), c.line);
  EXPECT_EQ(UnusableNumbersMessage({{Box::kPricePercent, ""}, {Box::kStockValue, ""}}),
            "“价格调整”已勾选，但百分比没有填写\n“库存统一为”已勾选，但库存数量没有填写\n"
            "请填写数字，或取消勾选。");
  EXPECT_EQ(UnusableNumbersMessage({}), "");
}

}  // namespace
}  // namespace corvane
