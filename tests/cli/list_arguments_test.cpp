/*
 * Checks that command-line arguments turn into the fields of one parsed request, and that a usage
 * error gives an empty result with a reason. Both tests pass a list of strings straight to
 * ParseListArguments, with a pointer that receives the error text. The first reads the fields back
 * and the second looks for the reason in the text.
 */
#include "cli/list_arguments.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(ListArgumentsTest, EveryOptionLandsInItsFieldInEitherForm) {
  std::string error;
  const auto parsed = ParseListArguments(
      {"--mode=category", "--out", "l.txt", "--append", "--xlsx=l.xlsx", "--home", "h",
       "--item-host=i:4", "--mall-host", "m:5", "--log", "log.txt", "http://s/category-1.htm"},
      &error);
  ASSERT_TRUE(parsed) << error;
  EXPECT_EQ(parsed->mode, AddressMode::kCategory);
  EXPECT_EQ(parsed->out, "l.txt");
  EXPECT_TRUE(parsed->append);
  EXPECT_EQ(parsed->xlsx, "l.xlsx");
  EXPECT_EQ(parsed->home, "h");
  EXPECT_EQ(parsed->item_host, "i:4");
  EXPECT_EQ(parsed->mall_host, "m:5");
  EXPECT_EQ(parsed->log, "log.txt");
  EXPECT_EQ(parsed->address, "http://s/category-1.htm");

  // The address may come first, and "--out" accepts a lone "-" as its value.
  const auto plain = ParseListArguments({"http://shop/", "--mode", "shop", "--out", "-"}, &error);
  ASSERT_TRUE(plain) << error;
  EXPECT_EQ(plain->mode, AddressMode::kShop);
  EXPECT_FALSE(plain->append || plain->item_host || plain->mall_host);
}

TEST(ListArgumentsTest, UsageErrorsAreRefusedWithAReason) {
  // With "--out -" the message need only name --append, and an "--out" in last place is reported
  // as lacking its value, not as missing.
  const struct {
    std::vector<std::string> args;
    const char* reason;
  } kCases[] = {
      {{"--out", "l", "http://a/"}, "--mode is required"},
      {{"--mode", "all", "--out", "l", "http://a/"}, "bad value for --mode: all"},
      {{"--mode", "item", "http://a/"}, "--out is required"},
      {{"--mode", "item", "--out", "l"}, "ADDRESS is required"},
      {{"--mode", "item", "--out", "l", "http://a/", "http://b/"}, "only one ADDRESS"},
      {{"--mode", "item", "--out", "-", "--append", "http://a/"}, "--append"},
      {{"--mode", "item", "--out", "l", "--colour", "http://a/"}, "unknown argument: --colour"},
      {{"--mode", "item", "http://a/", "--out"}, "--out needs a value"},
  };
  for (const auto& c : kCases) {
    std::string error;
    EXPECT_FALSE(ParseListArguments(c.args, &error));
    // A substring search lets the message say more than the reason.
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace corvane
