#include "cli/copy_arguments.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

std::optional<CopyArguments> Parse(std::vector<std::string> args, std::string* error) {
  return ParseCopyArguments(args, error);
}

TEST(CopyArgumentsTest, EveryOptionLandsInItsField) {
  std::string error;
  // clang-format off
  const auto parsed = Parse(
      {"--list", "l.txt", "--out", "p.csv", "--home", "h", "--layout", "4", "--desc-pictures",
       "taobao", "--picture-failure", "delete", "--price-percent", "120", "--price-decimals", "2",
       "--stock", "50", "--replace", "QQ", "微信", "--replace", "a", "", "--gateway", "gw:1",
       "--proxy", "px:2", "--credentials", "http://c:3", "--item-host", "i:4", "--mall-host",
       "m:5", "--install-id", "id", "--credential-key", "k", "--remaining", "r.txt", "--log",
       "log.txt", "--picture-concurrency", "1", "--host-connections", "64"},
      &error);
  // clang-format on
  ASSERT_TRUE(parsed) << error;
  EXPECT_EQ(parsed->list, "l.txt");
  EXPECT_EQ(parsed->layout, 4);
  // Words with a fixed set of choices are stored as numbers: taobao becomes 2 here, and delete
  // becomes 2 in the next check.
  EXPECT_EQ(parsed->desc_picture_mode, 2);
  EXPECT_EQ(parsed->picture_failure_policy, 2);
  EXPECT_EQ(parsed->price_percent, "120");
  EXPECT_EQ(parsed->price_decimals, "2");
  EXPECT_EQ(parsed->stock, "50");
  ASSERT_EQ(parsed->replace.size(), 2u);
  EXPECT_EQ(parsed->replace[0], std::make_pair(std::string("QQ"), std::string("微信")));
  // The second word of --replace may be empty: the pair is kept and not refused for a missing
  // value.
  EXPECT_EQ(parsed->replace[1].second, "");
  EXPECT_EQ(parsed->credentials, "http://c:3");
  EXPECT_EQ(parsed->mall_host, "m:5");
  EXPECT_EQ(parsed->remaining, "r.txt");
  EXPECT_EQ(parsed->log, "log.txt");
  EXPECT_EQ(parsed->picture_concurrency, 1);
  EXPECT_EQ(parsed->host_connections, 64);
}

TEST(CopyArgumentsTest, OptionsNotGivenStayUnset) {
  std::string error;
  const auto parsed = Parse({"--list", "-", "--out", "p.csv"}, &error);
  ASSERT_TRUE(parsed) << error;
  EXPECT_FALSE(parsed->layout || parsed->desc_picture_mode || parsed->price_percent ||
               parsed->stock || parsed->gateway || parsed->picture_concurrency ||
               parsed->host_connections);
  EXPECT_TRUE(parsed->replace.empty());
}

TEST(CopyArgumentsTest, ValuesMayFollowAnEqualsSign) {
  std::string error;
  const auto parsed = Parse({"--list=l.txt", "--out", "first.csv", "--out=p.csv", "--layout=4",
                             "--price-percent=87.5", "--replace", "a", "b", "--gateway=gw:1"},
                            &error);
  ASSERT_TRUE(parsed) << error;
  EXPECT_EQ(parsed->list, "l.txt");
  EXPECT_EQ(parsed->out, "p.csv");
  EXPECT_EQ(parsed->layout, 4);
  EXPECT_EQ(parsed->price_percent, "87.5");
  EXPECT_EQ(parsed->gateway, "gw:1");
  ASSERT_EQ(parsed->replace.size(), 1u);
}

TEST(CopyArgumentsTest, UsageErrorsAreRefusedWithAReason) {
  const struct {
    std::vector<std::string> args;
    const char* reason;
  } kCases[] = {
      {{"--out", "p.csv"}, "--list"},
      {{"--list", "l"}, "--out"},
      {{"--list", "l", "--out", "p", "--layout", "6"}, "--layout"},
      {{"--list", "l", "--out", "p", "--desc-pictures", "some"}, "--desc-pictures"},
      {{"--list", "l", "--out", "p", "--picture-failure"}, "needs a value"},
      {{"--list", "l", "--out", "p", "--replace", "a"}, "--replace"},
      {{"--list", "l", "--out", "p", "--replace", "1", "1", "--replace", "2", "2", "--replace", "3",
        "3", "--replace", "4", "4"},
       "at most 3"},
      {{"--list", "l", "--out", "p", "--colour"}, "unknown argument"},
      {{"--list", "l", "--out", "p", "stray"}, "unknown argument: stray"},
      {{"--list", "l", "--out", "p", "--replace", "a", "b", "c"}, "unknown argument: c"},
      {{"--list", "l", "--out", "p", "--layout", ""}, "--layout"},
      {{"--list", "l", "--out", "p", "--picture-concurrency", "0"}, "--picture-concurrency"},
      {{"--list", "l", "--out", "p", "--picture-concurrency", "17"}, "--picture-concurrency"},
      {{"--list", "l", "--out", "p", "--host-connections", "many"}, "--host-connections"},
      {{"--list", "l", "--out", "p", "--price-rule", "0-100:x1", "--price-rule", "100:x2"},
       "bad --price-rule 100:x2"},
      {{"--list", "l", "--out", "p", "--price-rule", "0-:x2", "--price-percent", "120"},
       "cannot be used together"},
  };
  for (const auto& c : kCases) {
    std::string error;
    EXPECT_FALSE(Parse(c.args, &error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

TEST(CopyArgumentsTest, PriceRulesKeepTheirOrderWithTheWordsAndTitleOptions) {
  std::string error;
  const auto parsed =
      Parse({"--list", "l", "--out", "p", "--price-rule", "0-100:x1.5+2:.99-up:min=9.9",
             "--price-rule=100-:x1.2", "--words", "w.txt", "--shorten-titles"},
            &error);
  ASSERT_TRUE(parsed) << error;
  ASSERT_EQ(parsed->price_rules.size(), 2u);
  EXPECT_EQ(PriceRuleText(parsed->price_rules[0]), "0-100:x1.5+2:.99-up:min=9.9");
  EXPECT_EQ(PriceRuleText(parsed->price_rules[1]), "100-:x1.2");
  EXPECT_EQ(parsed->words, "w.txt");
  EXPECT_TRUE(parsed->shorten_titles);
}

TEST(CopyArgumentsTest, NumericOverridesAreCheckedAndKeptAsTyped) {
  const struct {
    const char* flag;
    const char* value;
    bool accepted;
  } kCases[] = {
      {"--price-percent", "120", true},   {"--price-percent", "0.5", true},
      {"--price-percent", "10000", true}, {"--price-percent", "abc", false},
      {"--price-percent", "-200", false}, {"--price-percent", "1e308", false},
      {"--price-percent", "0", false},    {"--price-percent", "10000.01", false},
      {"--price-percent", "inf", false},  {"--price-percent", "", false},
      {"--price-percent", "1.", false},   {"--price-decimals", "0", true},
      {"--price-decimals", "6", true},    {"--price-decimals", "7", false},
      {"--price-decimals", "-1", false},  {"--price-decimals", "2.0", false},
      {"--stock", "007", true},           {"--stock", "abc", false},
      {"--stock", "-5", false},           {"--stock", "", false},
      {"--stock", "1 0", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.flag) + " " + c.value);
    std::string error;
    const auto parsed = Parse({"--list", "l", "--out", "p", c.flag, c.value}, &error);
    EXPECT_EQ(parsed.has_value(), c.accepted) << error;
    if (!c.accepted) {
      EXPECT_NE(error.find(c.flag), std::string::npos) << error;
    } else if (parsed && std::string_view(c.flag) == "--stock") {
      EXPECT_EQ(parsed->stock, c.value);
    }
  }
}

}  // namespace
}  // namespace corvane
