/*
 * Checks ReplaceAll with a table of texts, including empty ones.
 */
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

}  // namespace
}  // namespace corvane
