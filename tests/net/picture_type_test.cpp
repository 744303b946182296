/*
 * Checks how the first bytes of a picture choose its extension. A known signature gives a short
 * extension, and other data gives its signature text followed by ".JPG", so one table can cover
 * both outcomes. The second test pins down that signature text by itself.
 */
#include "net/picture_type.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane {
namespace {

struct Case {
  const char* name;
  std::string bytes;
  std::string type;
};

// Takes ints because a value such as 0xFF in a braced list of char would be a narrowing error
// where char is signed. Zero bytes are kept like the rest.
std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

// Both icons begin with the digits 0000100100 and differ only in the bytes behind them, so ten
// digits are not enough to recognise the 32x32 one. Unmatched data keeps ten digits at most:
// "<html" gives 3C68746D6C.
TEST(PictureTypeTest, FirstBytesDecideTheExtension) {
  const Case cases[] = {
      {"JPEG", Bytes({0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0}), "jpg"},
      {"TGA with colour map type 1", Bytes({0, 0, 1, 0, 0, 0, 0, 0}), "tga"},
      {"GIF89a", "GIF89a\x01\x00\x01\x00", "gif"},
      {"GIF87a", "GIF87a\x01\x00\x01\x00", "gif"},
      {"PNG", "\x89PNG\r\n\x1A\n", "png"},
      {"BMP", "BM\x36\x00\x0C\x00", "bmp"},
      {"big-endian TIFF", "MM\x00\x2A", "tiff"},
      {"little-endian TIFF", "II\x2A\x00", "tiff"},
      {"icon whose first image is 32x32", Bytes({0, 0, 1, 0, 1, 0, 0x20, 0x20, 0, 0}), "ico"},
      {"IFF", "FORM\x00\x00\x10\x00ILBM", "iff"},
      {"any RIFF data", "RIFF\x24\x00\x00\x00WEBP", "ani"},
      {"icon whose first image is 16x16", Bytes({0, 0, 1, 0, 1, 0, 0x10, 0x10, 0, 0}),
       "0000100100.JPG"},
      {"TGA-like header with a non-zero sixth byte", Bytes({0, 0, 1, 0, 0, 0x20, 0, 0}),
       "0000100002.JPG"},
      // 0x0A renders as a single "A", so the text is not aligned to bytes.
      {"PCX", Bytes({0x0A, 0x05, 0x01, 0x08, 0, 0, 0, 0, 0, 0}), "A518000000.JPG"},
      {"cursor", Bytes({0, 0, 2, 0, 1, 0, 0x20, 0x20}), "0000200100.JPG"},
      {"uncompressed true-colour TGA", Bytes({0, 0, 2, 0, 0, 0, 0, 0}), "0000200000.JPG"},
      {"HTML error page", "<html><body>404</body></html>", "3C68746D6C.JPG"},
      {"empty data", "", ".JPG"},
      {"a single byte", "\x42", "42.JPG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PictureType(c.bytes), c.type);
  }
}

// A byte below 0x10 is written as one digit, but a zero byte as two: 00, 0A, 1F, FF become "00",
// "A", "1F", "FF". Twelve bytes of 0x01 give only ten digits, which shows the limit on the bytes
// read.
TEST(PictureTypeTest, SignatureTextDropsLeadingZerosAndReadsTenBytesAtMost) {
  EXPECT_EQ(SignatureText(Bytes({0x00, 0x0A, 0x1F, 0xFF})), "00A1FFF");
  EXPECT_EQ(SignatureText(std::string(12, '\x01')), "1111111111");
  EXPECT_EQ(SignatureText(""), "");
}

}  // namespace
}  // namespace corvane
