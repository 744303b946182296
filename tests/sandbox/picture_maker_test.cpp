/*
 * Checks that pictures follow from seed and path, that the extension picks the format, and that
 * the bytes form complete files within the size limits. MakePicture is tested through paths, and
 * MakeJpeg, MakePng and MakeGif directly with a wanted size. PngChunksEndWithIend, built on Big32,
 * walks a PNG's chunks to show that nothing is cut off or left over.
 */
#include "sandbox/picture_maker.h"

#include <gtest/gtest.h>

#include <string>

#include "net/picture_type.h"

namespace corvane::sandbox {
namespace {

// Reads four bytes, most significant first, as PNG stores its lengths: 00 00 00 0D gives 13. The
// caller makes sure that all four lie within the string.
uint32_t Big32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// Walks the PNG's chunks; true when they chain exactly to an IEND at the end of the file.
bool PngChunksEndWithIend(const std::string& png) {
  // The PNG signature takes 8 bytes. Each chunk after it has 12 bytes besides its data: length,
  // type and checksum. An IHDR with 13 data bytes moves at from 8 to 33.
  size_t at = 8;
  while (at + 12 <= png.size()) {
    const size_t length = Big32(png, at);
    const std::string type = png.substr(at + 4, 4);
    at += 12 + length;
    if (type == "IEND") return at == png.size();
  }
  return false;
}

TEST(PictureMakerTest, ExtensionChoosesTheTypeAndEveryPictureHasARealisticSize) {
  const struct {
    const char* path;
    std::string magic;
    const char* content_type;
  } kCases[] = {
      {"/bao/uploaded/i1/123/Ta.jpg", "\xFF\xD8\xFF", "image/jpeg"},
      {"/imgextra/i2/456/Tb.JPEG", "\xFF\xD8\xFF", "image/jpeg"},
      {"/imgextra/i3/789/Tc.png", "\x89PNG\r\n\x1A\n", "image/png"},
      {"/imgextra/i4/012/Td.gif", "GIF89a", "image/gif"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    for (uint64_t seed = 1; seed <= 5; ++seed) {
      const std::optional<Picture> picture = MakePicture(seed, c.path);
      ASSERT_TRUE(picture);
      EXPECT_TRUE(picture->bytes.starts_with(c.magic));
      EXPECT_EQ(picture->content_type, c.content_type);
      EXPECT_GE(picture->bytes.size(), kMinPictureBytes);
      EXPECT_LE(picture->bytes.size(), kMaxPictureBytes);
    }
  }
}

TEST(PictureMakerTest, SamePathGivesTheSameBytesAndOtherPathsOtherBytes) {
  const std::optional<Picture> a = MakePicture(9, "/imgextra/i1/1/Ta.jpg");
  const std::optional<Picture> b = MakePicture(9, "/imgextra/i1/1/Ta.jpg");
  const std::optional<Picture> c = MakePicture(9, "/imgextra/i1/1/Tb.jpg");
  const std::optional<Picture> d = MakePicture(10, "/imgextra/i1/1/Ta.jpg");
  ASSERT_TRUE(a && b && c && d);
  EXPECT_EQ(a->bytes, b->bytes);
  EXPECT_NE(a->bytes, c->bytes);
  EXPECT_NE(a->bytes, d->bytes);
}

TEST(PictureMakerTest, OtherExtensionsAndMissingPathsHaveNoPicture) {
  // A dot in a directory name does not count as an extension, and a path under /missing/ has no
  // picture even with a picture extension.
  for (const char* path :
       {"/imgextra/a.txt", "/imgextra/a", "/", "", "/missing/imgextra/a.jpg", "/imgextra.png/a"}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(MakePicture(1, path));
  }
}

TEST(PictureMakerTest, PicturesAreCompleteFilesOfTheirFormat) {
  // The JPEG must hit the wanted size exactly, while PNG and GIF may miss it by up to 2000 bytes.
  for (size_t size : {kMinPictureBytes + 2000, size_t{100000}, kMaxPictureBytes - 10000}) {
    SCOPED_TRACE(size);
    const std::string jpeg = MakeJpeg(1, size);
    EXPECT_EQ(jpeg.size(), size);
    EXPECT_TRUE(jpeg.ends_with("\xFF\xD9"));

    const std::string png = MakePng(1, size);
    EXPECT_TRUE(PngChunksEndWithIend(png));
    EXPECT_EQ(png.substr(12, 4), "IHDR");

    const std::string gif = MakeGif(1, size);
    // The length is given because the text starts with a zero byte, at which a plain C string
    // would end.
    EXPECT_TRUE(gif.ends_with(std::string("\0\x3B", 2)));
    for (const std::string* picture : {&jpeg, &png, &gif}) {
      EXPECT_GE(picture->size(), size - 2000);
      EXPECT_LE(picture->size(), size + 2000);
    }
  }
}

}  // namespace
}  // namespace corvane::sandbox

namespace corvane::sandbox {
namespace {

TEST(PictureMakerTest, FixedSizePicturesKeepTheirSignatureAndSize) {
  for (const char* path : {"/a/small.jpg", "/a/small.png", "/a/small.gif"}) {
    SCOPED_TRACE(path);
    // 2048 is a target: the result may be anywhere from half to double of it.
    const std::optional<Picture> picture = MakePicture(3, path, 2048);
    ASSERT_TRUE(picture.has_value());
    EXPECT_GE(picture->bytes.size(), 1024u);
    EXPECT_LE(picture->bytes.size(), 4096u);
    EXPECT_EQ(picture->bytes, MakePicture(3, path, 2048)->bytes);
    const std::string type = PictureType(picture->bytes);
    EXPECT_TRUE(type == "jpg" || type == "png" || type == "gif") << type;
  }
}

}  // namespace
}  // namespace corvane::sandbox
