/*
 * Checks conversion between UTF-8 and GBK in both directions, and the validation and repair of
 * UTF-8. Clean text has to survive a round trip, while input without a counterpart is substituted
 * instead of failing the call: U+FFFD on the way to UTF-8, a question mark or a look-alike on the
 * way to GBK.
 */
#include "base/encoding.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(EncodingTest, ChineseTextRoundTripsThroughGbk) {
  const std::string utf8 = "连衣裙 2013新款 ￥99";
  const std::string gbk = Utf8ToGbk(utf8);
  // Three characters of two bytes each. A round trip alone would also pass if both directions
  // shared the same wrong mapping.
  EXPECT_EQ(gbk.substr(0, 6), "\xC1\xAC\xD2\xC2\xC8\xB9");
  EXPECT_EQ(GbkToUtf8(gbk), utf8);
}

TEST(EncodingTest, UndecodableGbkBytesBecomeReplacementCharacters) {
  struct Case {
    const char* name;
    std::string gbk;
    std::string utf8;
  };
  const Case cases[] = {
      {"lone byte 0xFF", "a\xFF" "b", "a\xEF\xBF\xBD" "b"},
      // A lead byte followed by an ASCII byte: the ASCII byte survives as itself.
      {"lead byte before ASCII", "\xC1<b>", "\xEF\xBF\xBD<b>"},
      {"lead byte at the end", "ab\xC1", "ab\xEF\xBF\xBD"},
      {"ASCII only", "plain <xml/>", "plain <xml/>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = GbkToUtf8(c.gbk);
    EXPECT_EQ(out, c.utf8);
    EXPECT_TRUE(IsValidUtf8(out));
  }
}

TEST(EncodingTest, CharactersGbkLacksBecomeQuestionMarksOrTheirLookAlikes) {
  struct Case {
    const char* name;
    std::string utf8;
    std::string gbk;
  };
  const Case cases[] = {
      {"emoji", "a\xF0\x9F\x98\x80" "b", "a?b"},
      {"half-width yen", "\xC2\xA5" "5", "\xA3\xA4" "5"},
      {"no-break space", "a\xC2\xA0" "b", "a b"},
      {"invalid UTF-8 byte", "a\xC3" "b", "a?b"},
      {"truncated sequence at the end", "a\xE4\xB8", "a?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf8ToGbk(c.utf8), c.gbk);
  }
}

TEST(EncodingTest, Utf8ValidationRejectsOverlongAndSurrogateForms) {
  EXPECT_TRUE(IsValidUtf8("连衣裙 abc \xF0\x9F\x98\x80"));
  EXPECT_FALSE(IsValidUtf8("\xC0\xAF"));          // overlong "/"
  EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));      // surrogate
  EXPECT_FALSE(IsValidUtf8("\xC1\xAC\xD2\xC2"));  // GBK bytes
  // C0 never starts a valid character and AF is then a stray continuation byte, so two replacement
  // characters come out.
  EXPECT_EQ(SanitizeUtf8("a\xC0\xAF" "b"), "a\xEF\xBF\xBD\xEF\xBF\xBD" "b");
  EXPECT_EQ(SanitizeUtf8("a\xE4\xB8"), "a\xEF\xBF\xBD");  // a cut-off character counts once
}

TEST(EncodingTest, LargeTextConvertsWhole) {
  std::string utf8;
  // Makes 300000 bytes of UTF-8 (15 per round) and 220000 of GBK (11 per round).
  for (int i = 0; i < 20000; ++i) utf8 += "宝贝描述abc";
  EXPECT_EQ(GbkToUtf8(Utf8ToGbk(utf8)), utf8);
}

}  // namespace
}  // namespace corvane
