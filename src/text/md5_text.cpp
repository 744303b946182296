/*
 * Hashes bytes with one OpenSSL call and spells the digest in hex; the text form converts to GBK
 * first.
 */
#include "text/md5_text.h"

#include <openssl/evp.h>

#include "base/ascii_text.h"
#include "base/encoding.h"

namespace corvane {

std::string Md5Hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr) != 1) {
    return std::string();
  }
  return HexText(std::string_view(reinterpret_cast<const char*>(digest), length));
}

std::string Md5Text(std::string_view text, bool middle) {
  std::string hex = Md5Hex(Utf8ToGbk(text));
  // A failed digest arrives here as an empty string, on which substr(8, 16) would throw.
  if (middle && hex.size() == 32) return hex.substr(8, 16);
  return hex;
}

}  // namespace corvane
