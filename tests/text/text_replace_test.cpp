#include "text/text_replace.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

// In "aaa" the first "aa" becomes "b" and the search goes on behind it, leaving the last "a"; an
// empty `from` changes nothing.
TEST(ReplaceAllTest, ReplacesEveryOccurrenceLeftToRightWithoutOverlaps) {
  const struct {
    const char* text;
    const char* from;
    const char* to;
    const char* result;
  } kCases[] = {
      {"a,b,c", ",", "，", "a，b，c"},
      {"aaa", "aa", "b", "ba"},
      {"&amp;nbsp;x", "&amp;nbsp;", " ", " x"},
      {"Case case", "case", "X", "Case X"},
      {"unchanged", "", "X", "unchanged"},
      {"", "a", "b", ""},
      // The replacement is not searched again.
      {"ab", "a", "aa", "aab"},
  };
  for (const auto& c : kCases) EXPECT_EQ(ReplaceAll(c.text, c.from, c.to), c.result) << c.text;
}

TEST(DecodeCharacterReferencesTest, ReferencesReadAsTheirCharactersOnce) {
  const struct {
    const char* html;
    const char* text;
  } kCases[] = {
      {"H&amp;M 风格", "H&M 风格"},
      {"&lt;b&gt; &quot;x&quot; &apos;y&apos;", "<b> \"x\" 'y'"},
      {"a&nbsp;b", "a b"},
      {"&#174;&#xAE;&#X1F600;", "®®😀"},
      {"&amp;lt;", "&lt;"},  // decoded once, as a browser shows it
      // Not references: left as the seller's text.
      {"AT&T", "AT&T"},
      {"& amp;", "& amp;"},
      {"&copy2;", "&copy2;"},
      {"&#0; &#xD800; &#x110000; &#12a; &#;", "&#0; &#xD800; &#x110000; &#12a; &#;"},
      {"&&amp;", "&&"},
      {"tail &amp", "tail &amp"},
      {"", ""},
  };
  for (const auto& c : kCases) EXPECT_EQ(DecodeCharacterReferences(c.html), c.text) << c.html;
}

}  // namespace
}  // namespace corvane
