#include "text/text_search.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "base/ascii_text.h"

namespace corvane {
namespace {

TEST(TextSearchTest, AMatchIgnoresAsciiCaseAndNeverCutsACharacter) {
  const struct {
    const char* name;
    std::string source;
    std::string pattern;
    size_t from;
    size_t found;
  } kCases[] = {
      {"letter case", "var ITEMID:1", "itemId:", 0, 4},
      {"from skips an earlier match", "id id", "ID", 1, 3},
      {"the tail bytes of a character", "宝贝", "\x9D", 0, kTextNotFound},
      {"a whole character", "宝贝", "贝", 0, 3},
      {"a pattern that ends inside a character", "宝贝", "宝\xE8", 0, kTextNotFound},
      {"an empty pattern", "abc", "", 0, kTextNotFound},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FindTextIgnoringAsciiCase(c.source, c.pattern, c.from), c.found);
  }
  // Compared byte by byte, the tail bytes of a character are found.
  EXPECT_EQ(FindIgnoringAsciiCase("宝贝", "\x9D"), 2u);
}

TEST(TextSearchTest, EveryAddressIsReplacedAsAWholeAddress) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<AddressReplacement> replacements;
    std::string expected;
  };
  const std::vector<AddressReplacement> shared = {{"http://x/pa.jpg", "A"},
                                                  {"http://x/pa.jpg_430x430q90.jpg", "B"}};
  const Case cases[] = {
      {"an address that begins another, either order",
       "\"http://x/pa.jpg_430x430q90.jpg\" \"http://x/pa.jpg\" \"http://x/pa.jpg_430x430q90.jpg\"",
       shared, "\"B\" \"A\" \"B\""},
      {"the longer one replaced first makes no difference",
       "<img>http://x/pa.jpg</img><img>http://x/pa.jpg_430x430q90.jpg</img>",
       {shared[1], shared[0]},
       "<img>A</img><img>B</img>"},
      {"an address followed by more address text is left alone",
       "http://x/pa.jpg_60x60.jpg http://x/pa.jpg", shared, "http://x/pa.jpg_60x60.jpg A"},
      {"letter case is ignored, the end of the text ends an address", "HTTP://X/PA.JPG", shared,
       "A"},
      {"a character beyond ASCII ends an address", "http://x/pa.jpg，图", shared, "A，图"},
      {"a scheme-less address is not the tail of a full one",
       "\"//x/r.jpg\" \"http://x/r.jpg\" url(//x/r.jpg)",
       {{"//x/r.jpg", "R"}},
       "\"R\" \"http://x/r.jpg\" url(R)"},
      {"a replacement is not searched again",
       "\"http://a/1.jpg\"",
       {{"http://a/1.jpg", "http://a/2.jpg"}, {"http://a/2.jpg", "X"}},
       "\"http://a/2.jpg\""},
      {"removal",
       "<img src=\"\"http://x/pa.jpg\"\">",
       {{"http://x/pa.jpg", ""}},
       "<img src=\"\"\"\">"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReplaceWholeAddresses(c.text, c.replacements), c.expected);
  }
}

}  // namespace
}  // namespace corvane
