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
      {"lone byte 0xFF",
       "a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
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
      {"emoji",
       "a\xF0\x9F\x98\x80"
       "b",
       "a?b"},
      {"half-width yen",
       "\xC2\xA5"
       "5",
       "\xA3\xA4"
       "5"},
      {"no-break space",
       "a\xC2\xA0"
       "b",
       "a b"},
      {"invalid UTF-8 byte",
       "a\xC3"
       "b",
       "a?b"},
      {"truncated sequence at the end", "a\xE4\xB8", "a?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf8ToGbk(c.utf8), c.gbk);
  }
}

TEST(EncodingTest, FittingToGbkNeverLeavesAQuestionMarkTheTextDidNotHave) {
  struct Case {
    const char* name;
    std::string utf8;
    std::string spaces;      // GbkFit::kSpace
    std::string references;  // GbkFit::kCharacterReference
    int lost;                // characters counted as lost (the same in both forms)
  };
  const Case cases[] = {
      {"registered and trade marks", "A\xC2\xAE\xE2\x84\xA2", "A  ", "A&#174;&#8482;", 2},
      {"bullet and one half",
       "\xE2\x80\xA2"
       "1\xC2\xBD",
       " 1 ", "&#8226;1&#189;", 2},
      {"emoji", "\xF0\x9F\x98\x80好", " 好", "&#128512;好", 1},
      // A joined emoji is five characters: three pictures and two zero-width joiners.
      {"joined emoji", "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7",
       "     ", "&#128104;&#8205;&#128105;&#8205;&#128103;", 5},
      {"rare character beyond the first plane", "\xF0\xA0\xAE\xB7野家", " 野家", "&#134071;野家",
       1},
      {"byte order mark",
       "\xEF\xBB\xBF"
       "a",
       " a", "&#65279;a", 1},
      {"ill-formed bytes",
       "a\xC3"
       "b",
       "a b", "a&#65533;b", 1},
      // Look-alikes are not losses.
      {"yen and no-break space",
       "\xC2\xA5"
       "9\xC2\xA0"
       "9",
       "\xEF\xBF\xA5"
       "9 9",
       "\xEF\xBF\xA5"
       "9 9",
       0},
      {"what GBK holds stays", "连衣裙 \",&? ￥99 \xE2\x80\x94", "连衣裙 \",&? ￥99 \xE2\x80\x94",
       "连衣裙 \",&? ￥99 \xE2\x80\x94", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int lost_spaces = 0, lost_references = 0;
    const std::string spaces = FitToGbk(c.utf8, GbkFit::kSpace, &lost_spaces);
    const std::string references = FitToGbk(c.utf8, GbkFit::kCharacterReference, &lost_references);
    EXPECT_EQ(spaces, c.spaces);
    EXPECT_EQ(references, c.references);
    EXPECT_EQ(lost_spaces, c.lost);
    EXPECT_EQ(lost_references, c.lost);
    // What is fitted converts without loss and round-trips.
    EXPECT_EQ(GbkToUtf8(Utf8ToGbk(spaces)), spaces);
    EXPECT_EQ(GbkToUtf8(Utf8ToGbk(references)), references);
  }
}

TEST(EncodingTest, HtmlTextForGbkEscapesWhatWouldChangeAPathAndNothingElse) {
  EXPECT_EQ(HtmlTextForGbk("/tmp/店\xC2\xAE\xC2\xA5\xC2\xA0\"a&b\\c d/x.jpg"),
            "/tmp/店&#174;&#165;&#160;&quot;a&amp;b\\c d/x.jpg");
}

TEST(EncodingTest, Utf8ValidationRejectsOverlongAndSurrogateForms) {
  EXPECT_TRUE(IsValidUtf8("连衣裙 abc \xF0\x9F\x98\x80"));
  EXPECT_FALSE(IsValidUtf8("\xC0\xAF"));          // overlong "/"
  EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));      // surrogate
  EXPECT_FALSE(IsValidUtf8("\xC1\xAC\xD2\xC2"));  // GBK bytes
  EXPECT_EQ(SanitizeUtf8("a\xC0\xAF"
                         "b"),
            "a\xEF\xBF\xBD\xEF\xBF\xBD"
            "b");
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
