/*
 * Pins the ASCII-only text helpers: case folding, trimming and hex digits have to leave multi-byte
 * UTF-8 text untouched. Each test calls free functions on literals, so the tests share no state
 * and run in any order.
 */
#include "base/ascii_text.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane {
namespace {

TEST(AsciiTextTest, LetterCaseFoldsOnlyAsciiLetters) {
  EXPECT_EQ(AsciiLowerCopy("HTTP://Img.宝贝.COM/É"), "http://img.宝贝.com/É");
  EXPECT_TRUE(EqualIgnoringAsciiCase("SkinH_AdjustHSV", "skinh_adjusthsv"));
  EXPECT_FALSE(EqualIgnoringAsciiCase("宝贝A", "宝贝b"));
  EXPECT_FALSE(EqualIgnoringAsciiCase("abc", "abcd"));
}

TEST(AsciiTextTest, TrimTakesOnlyTheGivenBlanksAtBothEnds) {
  EXPECT_EQ(TrimBlanks(" \t a b \t "), "a b");
  EXPECT_EQ(TrimBlanks("\r\n x\r\n"), "\r\n x\r\n");
  EXPECT_EQ(TrimBlanks("\r\n x\r\n", " \r\n"), "x");
  EXPECT_EQ(TrimBlanks("   "), "");
  EXPECT_EQ(TrimBlanks("　全角　"), "　全角　");  // a full-width space is no ASCII blank
  EXPECT_EQ(TrimBlanks(" \t\r\n 12 3\v\f ", kAsciiWhiteSpace), "12 3");
}

TEST(AsciiTextTest, HexDigitsReadBothCasesAndWriteTheChosenOne) {
  // The explicit length keeps the leading zero byte; built from the bare literal, the string would
  // end before it and be empty.
  EXPECT_EQ(HexText(std::string("\x00\x0f\xa5\xff", 4)), "000fa5ff");
  EXPECT_EQ(HexText("\x5a\xc3", /*capitals=*/true), "5AC3");
  const struct {
    char digit;
    int value;
  } cases[] = {{'0', 0}, {'9', 9}, {'a', 10}, {'F', 15}, {'g', -1}, {' ', -1}, {'\xff', -1}};
  for (const auto& c : cases) EXPECT_EQ(HexDigitValue(c.digit), c.value) << c.digit;
}

}  // namespace
}  // namespace corvane
