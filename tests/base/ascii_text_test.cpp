#include "base/ascii_text.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace corvane {
namespace {

TEST(AsciiTextTest, LetterCaseFoldsOnlyAsciiLetters) {
  EXPECT_EQ(AsciiLowerCopy("HTTP://Img.宝贝.COM/É"), "http://img.宝贝.com/É");
  EXPECT_EQ(AsciiUpperCopy("post 宝贝/é"), "POST 宝贝/é");
  EXPECT_TRUE(IsAsciiAlphanumeric('z') && IsAsciiAlphanumeric('Q') && IsAsciiAlphanumeric('7'));
  for (const char c : std::string_view("-_ \xC3\xA9\xE5\xAE\x9D"))
    EXPECT_FALSE(IsAsciiAlphanumeric(c));
  EXPECT_TRUE(EqualIgnoringAsciiCase("SkinH_AdjustHSV", "skinh_adjusthsv"));
  EXPECT_FALSE(EqualIgnoringAsciiCase("宝贝A", "宝贝b"));
  EXPECT_FALSE(EqualIgnoringAsciiCase("abc", "abcd"));
}

TEST(AsciiTextTest, PrefixAndSearchIgnoreTheCaseOfAsciiLettersOnly) {
  const struct {
    const char* text;
    const char* needle;
    size_t from;
    size_t found;  // npos: not found
    bool prefix;
  } kCases[] = {
      {"Content-Type: text/xml", "content-type:", 0, 0, true},
      {"X: 1\r\nACCEPT: */*", "Accept: ", 0, 6, false},
      {"https://a", "HTTPS://", 0, 0, true},
      {"http", "http://", 0, std::string_view::npos, false},  // shorter than the needle
      {"宝贝Accept", "accept", 0, 6, false},
      {"宝贝A", "宝贝a", 0, 0, true},                  // the Chinese bytes compared exactly
      {"ÉA", "éa", 0, std::string_view::npos, false},  // no case folding beyond ASCII
      {"encoding encoding", "ENCODING", 1, 9, true},   // the prefix is the text's own start
      {"abc", "", 0, 0, true},                         // an empty needle occurs at once
      {"abc", "c", 4, std::string_view::npos, false},  // a start past the end
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.needle);
    EXPECT_EQ(FindIgnoringAsciiCase(c.text, c.needle, c.from), c.found);
    EXPECT_EQ(StartsWithIgnoringAsciiCase(c.text, c.needle), c.prefix);
    if (c.from == 0) {
      EXPECT_EQ(ContainsIgnoringAsciiCase(c.text, c.needle), c.found != std::string_view::npos);
    }
  }
}

TEST(AsciiTextTest, BlankTextHoldsOnlyTheGivenBlanks) {
  const struct {
    const char* text;
    std::string_view blanks;
    bool blank;
  } kCases[] = {
      {"", kBlanksAndLineBreaks, true},
      {" \t\r\n", kBlanksAndLineBreaks, true},
      {" \v ", kBlanksAndLineBreaks, false},  // a vertical tab is no blank of a header
      {" \v\f ", kAsciiWhiteSpace, true},
      {"\r", kLineBlanks, true},
      {"\n", kLineBlanks, false},
      {"　", kAsciiWhiteSpace, false},  // a full-width space is no ASCII blank
      {" a ", kAsciiWhiteSpace, false},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(IsBlankText(c.text, c.blanks), c.blank) << '"' << c.text << '"';
  }
  EXPECT_TRUE(IsBlankByte('\f'));
  EXPECT_FALSE(IsBlankByte('\f', kBlanksAndLineBreaks));
}

TEST(AsciiTextTest, TrimTakesOnlyTheGivenBlanksAtBothEnds) {
  EXPECT_EQ(TrimBlanks(" \t a b \t "), "a b");
  EXPECT_EQ(TrimBlanks("\r\n x\r\n"), "\r\n x\r\n");
  EXPECT_EQ(TrimBlanks("\r\n x\r\n", " \r\n"), "x");
  EXPECT_EQ(TrimBlanks("   "), "");
  EXPECT_EQ(TrimBlanks("　全角　"), "　全角　");  // a full-width space is no ASCII blank
  EXPECT_EQ(TrimBlanks(" \t\r\n 12 3\v\f ", kAsciiWhiteSpace), "12 3");
  EXPECT_EQ(TrimBlanks(" XDG=\"a\"\t\r", kLineBlanks), "XDG=\"a\"");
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
