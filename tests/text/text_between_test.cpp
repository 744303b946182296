#include "text/text_between.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane {
namespace {

struct BetweenCase {
  const char* name;
  std::string source;
  std::string start;
  std::string end;
  std::string expected;
};

TEST(TextBetweenTest, CutsTheTextBetweenTheMarkers) {
  const BetweenCase cases[] = {
      {"quote token in both markers", "var g = {itemId:\"2013\",sellerId:\"9\"}", "itemId:#引号",
       "#引号,", "2013"},
      {"ASCII letters ignore case", "<TITLE>连衣裙 新款</Title>", "<title>", "</title>",
       "连衣裙 新款"},
      {"Chinese text around the markers", "共搜索到<span>128</span>个符合条件的商品。",
       "共搜索到<span>", "</span>个符合条件的商品。", "128"},
      {"first start marker wins", "?id=1&id=2&", "id=", "&", "1"},
      {"end marker is searched after the start marker", "b]a[b]", "[", "]", "b"},
      {"start and end marker alike", "aXaYa", "a", "a", "X"},
      {"empty start marker takes the source up to the end marker", "4012&spm=a1", "", "&", "4012"},
      {"empty start marker without end marker", "4012", "", "&", ""},
      {"missing start marker", "<b>1</b>", "<i>", "</b>", ""},
      {"missing end marker", "<b>1</b>", "<b>", "</i>", ""},
      {"end marker only before the start marker", "]x[", "[", "]", ""},
      {"empty end marker", "a=1", "a=", "", ""},
      {"empty source", "", "", "&", ""},
      {"start marker at the very end", "abc", "c", "x", ""},
  };
  for (const BetweenCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TextBetween(c.source, c.start, c.end), c.expected);
  }
}

TEST(TextBetweenTest, NonAsciiLettersAreNotFolded) {
  // Folding "ä" to "Ä" would start after the first letter and give "x1äx".
  EXPECT_EQ(TextBetween("Äx1äx2", "ä", "2"), "x");
  EXPECT_EQ(TextBetween("ＡＢ", "ａ", "Ｂ"), "");
}

TEST(TextBetweenTest, MarkersNeverMatchInsideACharacter) {
  // "中" is E4 B8 AD; a marker made of its tail bytes must not cut it apart.
  EXPECT_EQ(TextBetween("中x]", "\xAD", "]"), "");
  // A stray continuation byte is a character of its own and can be found.
  EXPECT_EQ(TextBetween("a\xAD"
                        "b]",
                        "\xAD", "]"),
            "b");
  // Ill-formed source bytes around markers are kept as they are.
  EXPECT_EQ(TextBetween("\xFF[\xE4\xB8]\xFE", "[", "]"), "\xE4\xB8");
}

TEST(TextBetweenTest, LongRepetitiveSourceFindsMarkersAfterPartialMatches) {
  // Many near misses before the real marker: a search that restarts wrongly after a partial
  // match skips the occurrence.
  const std::string marker = std::string(50, 'a') + "b";
  const std::string source = std::string(200000, 'A') + marker + "VALUE" + std::string(49, 'a') +
                             "ab" + std::string(1000, 'a');
  EXPECT_EQ(TextBetween(source, marker, std::string(49, 'a') + "ab"), "VALUE");
}

TEST(TextAfterLastTest, TakesTheTextAfterTheLastMarker) {
  struct Case {
    const char* name;
    std::string source;
    std::string marker;
    std::string expected;
  } const cases[] = {
      {"pager text", "1/12", "/", "12"},
      {"last of several", "a/b/c", "/", "c"},
      {"letter case counts", "xAyaz", "a", "z"},
      {"only other case present", "xAy", "a", ""},
      {"absent marker", "12", "/", ""},
      {"empty marker", "1/12", "", ""},
      {"marker at the end", "1/12/", "/", ""},
      {"overlapping occurrences", "xaaay", "aa", "y"},
      {"Chinese marker", "第1页共12页", "共", "12页"},
      {"marker of tail bytes inside a character", "中x", "\xAD", ""},
      {"stray continuation byte",
       "a\xAD"
       "b",
       "\xAD", "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TextAfterLast(c.source, c.marker), c.expected);
  }
}

}  // namespace
}  // namespace corvane
