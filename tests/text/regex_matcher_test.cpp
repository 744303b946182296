/*
 * Exercises RegexMatcher through its public calls, largely with tables of patterns, texts and
 * expected results. Create takes a pattern with its options and empties the results; Execute
 * searches a text and keeps the matches, which the count and value getters then read. Replace
 * needs a Create but no Execute before it. Matches and groups are counted from 1, and a position
 * past the end reads as an empty string.
 */
#include "text/regex_matcher.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane {
namespace {

// The group is lazy so that the address ends at the next quote; a greedy one would run on to the
// quote that closes width="750".
constexpr char kImagePattern[] = "<IMG .*?\"http://(.*?)\".*?>";

TEST(RegexMatcherTest, ImagePatternFindsEveryAddressInTagsOfAnyCase) {
  RegexMatcher m;
  ASSERT_TRUE(m.Create(kImagePattern));
  const std::string desc =
      "<p><IMG src=\"http://img.example/a.jpg\" width=\"750\"></p>"
      "<p>说明<img align=\"middle\" src=\"http://img.example/b.png\"></p>";
  ASSERT_EQ(m.Execute(desc), 2);
  EXPECT_EQ(m.MatchCount(), 2);
  EXPECT_EQ(m.SubMatchCount(), 1);
  EXPECT_EQ(m.SubMatch(1, 1), "img.example/a.jpg");
  EXPECT_EQ(m.SubMatch(2, 1), "img.example/b.png");
  EXPECT_EQ(m.MatchValue(1), "<IMG src=\"http://img.example/a.jpg\" width=\"750\">");
  EXPECT_EQ(m.GetPattern(), kImagePattern);
}

// SubMatchCount speaks of the matches held, not of the pattern: the pattern has one group, yet
// without a match the count is 0.
TEST(RegexMatcherTest, TextWithoutMatchGivesNoMatchesAndNoGroups) {
  RegexMatcher m;
  ASSERT_TRUE(m.Create(kImagePattern));
  EXPECT_EQ(m.Execute("<p>no pictures</p>"), 0);
  EXPECT_EQ(m.MatchCount(), 0);
  EXPECT_EQ(m.SubMatchCount(), 0);
  EXPECT_EQ(m.MatchValue(1), "");
  EXPECT_EQ(m.SubMatch(1, 1), "");
}

TEST(RegexMatcherTest, CreateResetsTheMatchCountAndExecuteReplacesTheMatches) {
  RegexMatcher m;
  ASSERT_TRUE(m.Create("a(\\d)"));
  ASSERT_EQ(m.Execute("a1 a2 a3"), 3);
  ASSERT_EQ(m.Execute("a7"), 1);
  EXPECT_EQ(m.SubMatch(1, 1), "7");
  EXPECT_EQ(m.MatchValue(2), "");
  ASSERT_TRUE(m.Create("b"));
  EXPECT_EQ(m.MatchCount(), 0);
  EXPECT_EQ(m.SubMatchCount(), 0);
  EXPECT_EQ(m.MatchValue(1), "");
}

TEST(RegexMatcherTest, CopiesKeepTheMatchesTheyWereMadeWith) {
  RegexMatcher m;
  ASSERT_TRUE(m.Create("(\\d+)"));
  ASSERT_EQ(m.Execute("12 34"), 2);
  // Taken between two searches, the copy must keep 12 and 34 while the original goes on to 56.
  const RegexMatcher copy = m;
  EXPECT_EQ(m.Execute("56"), 1);
  EXPECT_EQ(copy.MatchCount(), 2);
  EXPECT_EQ(copy.SubMatch(2, 1), "34");
  EXPECT_EQ(copy.GetPattern(), "(\\d+)");
}

struct MatchCase {
  const char* name;
  std::string pattern;
  // A std::string rather than a const char*, because the nul escape case holds a zero byte, at
  // which a C string would end.
  std::string text;
  int count;
  std::string first;  // value of the first match
};

TEST(RegexMatcherTest, PatternsFollowTheDescriptionDialect) {
  const MatchCase cases[] = {
      {"dot stops at a line feed", "a.c", "a\nc", 0, ""},
      {"dot stops at a carriage return", "a.c", "a\rc", 0, ""},
      {"dot stops at a line separator", "a.c", "a\u2028c", 0, ""},
      {"dot takes a Chinese character", "a.c", "a中c", 1, "a中c"},
      {"lazy dot does not span lines", kImagePattern, "<img src=\n\"http://x/a.jpg\">", 0, ""},
      {"escaped angle brackets are literal", "\\<img\\>http://(.*?)\\<\\/img\\>",
       "<IMG>http://x/a.jpg</img>", 1, "<IMG>http://x/a.jpg</img>"},
      {"escaped angle bracket is no word boundary", "\\<b", "a<b", 1, "<b"},
      {"escaped quotes and dash", "\\\"\\'\\-", "x\"'-", 1, "\"'-"},
      {"letter case ignored by default", "IMG", "img", 1, "img"},
      {"unicode escape", "\\u4e2d", "中", 1, "中"},
      {"surrogate pair escape", "\\uD83D\\uDE00", "x\U0001F600", 1, "\U0001F600"},
      {"hex escape", "\\x41", "zA", 1, "A"},
      {"control escape", "a\\cJb", "a\nb", 1, "a\nb"},
      {"nul escape", "a\\0b", std::string("a\0b", 3), 1, std::string("a\0b", 3)},
      {"space class takes the ideographic space", "a\\sb", "a\u3000b", 1, "a\u3000b"},
      {"space class takes the no-break space", "a\\sb", "a\u00A0b", 1, "a\u00A0b"},
      {"non-space class refuses the ideographic space", "a\\Sb", "a\u3000b", 0, ""},
      {"space set inside a class", "[\\sx]+", "y x\u3000", 1, " x\u3000"},
      {"non-space set inside a class", "[\\S]+", "\u3000中文 ", 1, "中文"},
      {"digits are ASCII only", "\\d+", "１２34", 1, "34"},
      {"empty negated class takes anything", "a[^]b", "a\nb", 1, "a\nb"},
      {"empty class takes nothing", "a[]b", "ab", 0, ""},
      {"class range", "[a-c]+", "xabcd", 1, "abc"},
      {"class range of Chinese characters", "[一-龥]+", "ab中文cd", 1, "中文"},
      {"dash after a set is literal", "[\\d-z]+", "a1-z", 1, "1-z"},
      {"bracket inside a class is literal", "[[:]+", "a[:b", 1, "[:"},
      {"backspace escape in a class", "[\\b]", "a\bb", 1, "\b"},
      {"brace quantifier", "a{2}", "aaa", 1, "aa"},
      {"brace that is no quantifier is literal", "{x}", "a{x}", 1, "{x}"},
      {"non-capturing group", "(?:ab)+", "abab", 1, "abab"},
      {"alternation", "cat|dog", "hotdog", 1, "dog"},
      {"word boundary", "\\bab", "cab ab", 1, "ab"},
  };
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(c.name);
    RegexMatcher m;
    ASSERT_TRUE(m.Create(c.pattern));
    // Matches do not overlap: a{2} takes the first two letters of "aaa" and the one left is too
    // short, so the count is 1. Where the count is 0, `first` is empty.
    EXPECT_EQ(m.Execute(c.text), c.count);
    EXPECT_EQ(m.MatchValue(1), c.first);
  }
}

TEST(RegexMatcherTest, OptionsSwitchCaseLinesAndGlobalSearch) {
  RegexMatcher m;
  ASSERT_TRUE(m.Create("IMG", /*ignore_case=*/false));
  EXPECT_EQ(m.Execute("img IMG"), 1);
  EXPECT_EQ(m.MatchValue(1), "IMG");

  // By default ^ and $ hold at line breaks and find the middle line; with multiline off they hold
  // at the ends of the text, so b must be the whole text.
  ASSERT_TRUE(m.Create("^b$"));
  EXPECT_EQ(m.Execute("a\nb\nc"), 1);
  ASSERT_TRUE(m.Create("^b$", true, /*multiline=*/false));
  EXPECT_EQ(m.Execute("a\nb\nc"), 0);
  EXPECT_EQ(m.Execute("b"), 1);

  ASSERT_TRUE(m.Create("^\\d", true, true));
  EXPECT_EQ(m.Execute("1a\n2b 3"), 2);

  ASSERT_TRUE(m.Create("a(\\d)", true, true, /*global=*/false));
  EXPECT_EQ(m.Execute("a1 a2 a3"), 1);
  EXPECT_EQ(m.SubMatch(1, 1), "1");
  EXPECT_EQ(m.Replace("a1 a2 a3", "b"), "b a2 a3");
}

TEST(RegexMatcherTest, EmptyMatchesAdvanceByWholeCharacters) {
  RegexMatcher m;
  ASSERT_TRUE(m.Create("x*"));
  // The two characters take six bytes, but the empty matches lie before 中, before 文 and at the
  // end, giving 3; stepping by bytes would give 7.
  ASSERT_EQ(m.Execute("中文"), 3);
  EXPECT_EQ(m.MatchValue(2), "");
  EXPECT_EQ(m.Replace("中文x", "-"), "-中-文--");
  // A position between the bytes of a character never starts a match.
  ASSERT_TRUE(m.Create("\\B"));
  // Chinese characters are not word characters, so there is a boundary between a and 中, but none
  // after 中 or after 文.
  EXPECT_EQ(m.Replace("a中文", "|"), "a中|文|");
}

// With two groups, $10 reads as group 1 followed by a 0, while $3 and $0 name no group and stay as
// written.
TEST(RegexMatcherTest, ReplaceExpandsGroupsAndDollarSequences) {
  struct Case {
    const char* replacement;
    const char* expected;
  } const cases[] = {
      {"$2@$1", "x cd@ab y"}, {"[$&]", "x [ab@cd] y"}, {"[$`]", "x [x ] y"}, {"[$']", "x [ y] y"},
      {"$$1", "x $1 y"},      {"$3", "x $3 y"},        {"$10", "x ab0 y"},   {"$01", "x ab y"},
      {"$", "x $ y"},         {"$0", "x $0 y"},
  };
  RegexMatcher m;
  ASSERT_TRUE(m.Create("(\\w+)@(\\w+)"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.replacement);
    EXPECT_EQ(m.Replace("x ab@cd y", c.replacement), c.expected);
  }
  ASSERT_TRUE(m.Create("(a)|(b)"));
  EXPECT_EQ(m.Replace("abc", "[$1$2]"), "[a][b]c");
  ASSERT_TRUE(m.Execute("b"));
  EXPECT_EQ(m.SubMatch(1, 1), "");
  EXPECT_EQ(m.SubMatch(1, 2), "b");
}

TEST(RegexMatcherTest, PatternsRe2CannotRunOrThatAreMalformedAreRefused) {
  const char* const patterns[] = {
      "(a)\\1", "a(?=b)", "a(?!b)", "(?<n>a)", "(a",    "a)",
      "[a",     "a\\",    "*a",     "a{1001}", "[z-a]", "\xFF",
  };
  for (const char* pattern : patterns) {
    SCOPED_TRACE(pattern);
    RegexMatcher m;
    // A working pattern with a match comes first, so that the checks below show a refused Create
    // clearing both. Replace then hands its text back unchanged.
    ASSERT_TRUE(m.Create("a"));
    ASSERT_EQ(m.Execute("a"), 1);
    EXPECT_FALSE(m.Create(pattern));
    EXPECT_EQ(m.GetPattern(), "");
    EXPECT_EQ(m.MatchCount(), 0);
    EXPECT_EQ(m.Execute("a"), 0);
    EXPECT_EQ(m.Replace("a", "b"), "a");
  }
}

TEST(RegexMatcherTest, IllFormedTextBytesAreSkippedSafely) {
  RegexMatcher m;
  ASSERT_TRUE(m.Create("."));
  // The literal is split because b is a hex digit and would join the escape before it. The dot
  // takes a and b and steps over FF, FE and the cut-off E4.
  EXPECT_EQ(m.Execute("a\xFF\xFE"
                      "b\xE4"),
            2);
  EXPECT_EQ(m.MatchValue(2), "b");
  ASSERT_TRUE(m.Create("x*"));
  // Ill-formed bytes are passed one at a time and kept, so these five bytes give six empty
  // matches.
  EXPECT_EQ(m.Replace("a\xFF"
                      "b\xE4\xB8",
                      "-"),
            "-a-\xFF-b-\xE4-\xB8-");
}

}  // namespace
}  // namespace corvane
