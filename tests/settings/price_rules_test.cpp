#include "settings/price_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace corvane {
namespace {

PriceRule Rule(std::string_view text) {
  std::string error;
  const std::optional<PriceRule> rule = ParsePriceRule(text, &error);
  EXPECT_TRUE(rule) << text << ": " << error;
  return rule.value_or(PriceRule{});
}

struct PriceCase {
  std::vector<std::string> rules;
  std::string price;
  std::string expected;
  PriceRuleResult::Kind kind = PriceRuleResult::Kind::kApplied;
};

TEST(PriceRulesTest, TheFirstRuleHoldingThePriceShapesIt) {
  using Kind = PriceRuleResult::Kind;
  const PriceCase cases[] = {
      // price × m + a, kept to the fen half away from zero (29.985 is held as 29.98499…)
      {{"0-:x1.5"}, "19.99", "29.99"},
      {{"0-:x1.4"}, "100", "140"},
      {{"0-:+2"}, "0.5", "2.5"},
      {{"0-:x1-5"}, "3", "0"},  // below zero is zero
      // each shape, to the nearest (a tie goes up) and up
      {{"0-:x1:yuan"}, "139.49", "139"},
      {{"0-:x1:yuan"}, "139.5", "140"},
      {{"0-:x1:yuan-up"}, "139.01", "140"},
      {{"0-:x1:yuan-up"}, "139", "139"},
      {{"0-:x1.4:.9"}, "100", "139.9"},
      {{"0-:x1:.9"}, "140.39", "139.9"},
      {{"0-:x1:.9"}, "140.4", "140.9"},  // 0.5 from both: up
      {{"0-:x1:.9-up"}, "139.91", "140.9"},
      {{"0-:x1:.9"}, "0.2", "0.9"},  // nothing at or below zero
      {{"0-:x1:.99"}, "12.5", "12.99"},
      {{"0-:x1:.99"}, "12.48", "11.99"},
      {{"0-:x1:.99-up"}, "12.995", "13.99"},
      {{"0-:x1:9"}, "133.99", "129"},
      {{"0-:x1:9"}, "134", "139"},  // 5 yuan from both: up
      {{"0-:x1:9"}, "134.01", "139"},
      {{"0-:x1:9-up"}, "139.01", "149"},
      {{"0-:x1:9-up"}, "3", "9"},
      // the lowest price after the rounding
      {{"0-100:x1.5+2:.99-up:min=9.9"}, "1", "9.9"},
      {{"0-100:x1.5+2:.99-up:min=9.9"}, "10", "17.99"},
      // ranges: bounds belong to the range, the first match wins, beyond every range is kept
      {{"0-100:x2", "100-:x3"}, "100", "200"},
      {{"0-100:x2", "100-:x3"}, "100.01", "300.03"},
      {{"10-20:x2"}, "9.99", "9.99", Kind::kNoRuleHolds},
      {{"10-20:x2"}, "20", "40"},
      // what is not a number stays as it is
      {{"0-:x2"}, "面议", "面议", Kind::kNotANumber},
      {{"0-:x2"}, "", "", Kind::kNotANumber},
      {{"0-:x2"}, "1e3", "1e3", Kind::kNotANumber},
      {{"0-:x2"}, " 12.50 ", "25"},
      {{"0-:x2"}, ".5", "1"},
  };
  for (const PriceCase& c : cases) {
    std::vector<PriceRule> rules;
    for (const std::string& text : c.rules) rules.push_back(Rule(text));
    const PriceRuleResult result = ApplyPriceRules(rules, c.price);
    EXPECT_EQ(result.text, c.expected) << c.rules.front() << " on " << c.price;
    EXPECT_EQ(result.kind, c.kind) << c.rules.front() << " on " << c.price;
  }
}

TEST(PriceRulesTest, FirstRuleHoldingNamesTheOneRuleThatApplies) {
  struct Case {
    std::vector<std::string> rules;
    double price;
    std::optional<size_t> expected;
  };
  const Case cases[] = {
      {{}, 10, std::nullopt},
      {{"10-20:x2"}, 9.99, std::nullopt},
      {{"10-20:x2"}, 10, 0},
      {{"10-20:x2"}, 20, 0},
      {{"10-20:x2"}, 20.01, std::nullopt},
      // a shared bound and overlapping ranges go to the earlier rule
      {{"0-100:x2", "100-:x3"}, 100, 0},
      {{"0-100:x2", "100-:x3"}, 100.01, 1},
      {{"50-:x2", "0-100:x3"}, 60, 0},
      {{"50-:x2", "0-100:x3"}, 40, 1},
      {{"0-10:x2", "20-30:x3", "25-:x4"}, 26, 1},
      {{"0-10:x2", "20-30:x3", "25-:x4"}, 31, 2},
  };
  for (const Case& c : cases) {
    std::vector<PriceRule> rules;
    for (const std::string& text : c.rules) rules.push_back(Rule(text));
    EXPECT_EQ(FirstRuleHolding(rules, c.price), c.expected)
        << c.rules.size() << " rules on " << c.price;
  }
}

TEST(PriceRulesTest, TextFormRoundTrips) {
  for (std::string_view text : {"0-100:x1.5+2:.99-up:min=9.9", "100-:x0.8", "5-10:+3", "0-:-1.5:9",
                                "0-50:x2:yuan-up", "0-:+0"}) {
    EXPECT_EQ(PriceRuleText(Rule(text)), text);
  }
  // Parts given in another order or saying nothing come back in the one form.
  EXPECT_EQ(PriceRuleText(Rule("0-100:x1.5+2:min=9.9:.99-up")), "0-100:x1.5+2:.99-up:min=9.9");
  EXPECT_EQ(PriceRuleText(Rule("0-100:x2+0:none")), "0-100:x2");
  const PriceRule open_ended = Rule("100-:x1");
  EXPECT_FALSE(open_ended.to);
  EXPECT_TRUE(open_ended.Holds(1e9));
}

TEST(PriceRulesTest, BadRulesAreRefusedWithAReason) {
  for (std::string_view text :
       {"", "0-100", "100:x2", "a-100:x2", "0-b:x2", "100-50:x2", "0-100:", "0-100:x0", "0-100:x-1",
        "0-100:y2", "0-100:x2+", "0-100:x2:.8", "0-100:x2:yuan:.9",
        "0-100:x2:min=", "0-100:x2:min=1:min=2", "-5-10:x2"}) {
    std::string error;
    EXPECT_FALSE(ParsePriceRule(text, &error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

TEST(PriceRulesTest, FenTextShowsMoney) {
  EXPECT_EQ(FenText(13990), "139.90");
  EXPECT_EQ(FenText(5), "0.05");
  EXPECT_EQ(FenText(0), "0.00");
}

}  // namespace
}  // namespace corvane
