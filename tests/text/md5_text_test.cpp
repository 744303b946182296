#include "text/md5_text.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(Md5TextTest, DigestOfAbcAndItsMiddle) {
  EXPECT_EQ(Md5Text("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(Md5Text("abc", true), "3cd24fb0d6963f7d");
  EXPECT_EQ(Md5Text(""), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(Md5TextTest, ChineseTextIsHashedAsGbkBytes) {
  // "中文" is D6 D0 CE C4 in GBK; its UTF-8 bytes would give a different digest.
  EXPECT_EQ(Md5Text("中文"), Md5Hex("\xD6\xD0\xCE\xC4"));
  EXPECT_NE(Md5Text("中文"), Md5Hex("中文"));
  EXPECT_EQ(Md5Text("中文"), "bcce109775e8e1972e9f5fcda3e12895");
}

}  // namespace
}  // namespace corvane
