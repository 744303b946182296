#include "text/md5_text.h"

#include <openssl/evp.h>

#include "base/encoding.h"

namespace corvane {

std::string Md5Hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr) != 1) {
    return std::string();
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    text.push_back(kHex[digest[i] >> 4]);
    text.push_back(kHex[digest[i] & 0x0F]);
  }
  return text;
}

std::string Md5Text(std::string_view text, bool middle) {
  std::string hex = Md5Hex(Utf8ToGbk(text));
  if (middle && hex.size() == 32) return hex.substr(8, 16);
  return hex;
}

}  // namespace corvane
