/*
 * Checks that DecodePageBytes turns raw page bytes into valid UTF-8 text. The first test feeds one
 * Chinese word, encoded as UTF-8 or GBK, through pages that declare their charset in different
 * places and looks for the word in the result. The second covers bytes that have no place in text.
 */
#include "collect/page_text.h"

#include <gtest/gtest.h>

#include <string>

#include "base/encoding.h"

namespace corvane {
namespace {

TEST(PageTextTest, PagesAreDecodedByTheirDeclaredCharsetAndGbkOtherwise) {
  const std::string word = "宝贝";
  const std::string gbk = Utf8ToGbk(word);
  const struct {
    const char* name;
    std::string bytes;
    const char* content_type;
  } kCases[] = {
      {"utf-8 in the header", word, "text/html; charset=UTF-8"},
      {"utf-8 in a meta tag", "<head><meta charset=\"utf-8\"></head>" + word, "text/html"},
      {"utf-8 in an http-equiv tag",
       "<head><META http-equiv=\"Content-Type\" content=\"text/html; charset=utf8\"></head>" + word,
       ""},
      {"gbk declared", "<meta charset=gbk>" + gbk, ""},
      {"undeclared", gbk, ""},
      {"the header wins over the page", "<meta charset=\"utf-8\">" + gbk, "text/html;charset=gbk"},
      {"a charset in the body does not count", "<head></head><p>charset=utf-8</p>" + gbk, ""},
      {"a byte-order mark wins over everything", "\xEF\xBB\xBF<meta charset=gbk>" + word,
       "text/html; charset=gbk"},
      {"a script's charset is the script's, not the page's",
       "<head><script src=\"a.js\" charset=\"utf-8\"></script><meta charset=\"gbk\"></head>" + gbk,
       ""},
      {"a script's charset alone leaves GBK",
       "<HEAD><Script charset='utf-8'></script></HEAD>" + gbk, ""},
      {"a meta tag in the body does not count", "<head></head><body><meta charset=utf-8>" + gbk,
       ""},
      {"a head without its end tag ends at the body", "<head><body><meta charset=utf-8>" + gbk, ""},
      {"another meta's content does not count",
       "<head><meta name=\"x\" content=\"charset=utf-8\"></head>" + gbk, ""},
  };
  for (const auto& c : kCases) {
    const std::string text = DecodePageBytes(c.bytes, c.content_type);
    // The markup stays around the word, so the test searches rather than compares. A wrong charset
    // turns the word's bytes into other characters and the search fails.
    EXPECT_NE(text.find(word), std::string::npos) << c.name << ": " << text;
  }
}

TEST(PageTextTest, ZeroBytesBecomeSpacesAndBrokenUtf8StaysValid) {
  EXPECT_EQ(DecodePageBytes(std::string("a\0b", 3)), "a b");
  // The explicit length keeps the zero byte inside the string. Of the four bytes, 0xFF can't occur
  // in UTF-8 and becomes U+FFFD (EF BF BD), and the zero becomes a space.
  const std::string text = DecodePageBytes(std::string("ok\xff\0", 4), "text/html; charset=utf-8");
  EXPECT_TRUE(IsValidUtf8(text));
  EXPECT_EQ(text, "ok\xEF\xBF\xBD ");
}

}  // namespace
}  // namespace corvane
