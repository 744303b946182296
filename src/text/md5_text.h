#pragma once

// MD5 digests of texts as the system names pictures and signs requests with them. The digest is
// taken over the GBK bytes of the text, so it equals the digest a GBK program computes for the
// same characters. Stateless and safe from any thread.

#include <string>
#include <string_view>

namespace corvane {

// The MD5 digest of the text's GBK bytes as 32 lower-case hexadecimal digits; with middle set,
// only digits 9 to 24 of that (16 digits).
std::string Md5Text(std::string_view text, bool middle = false);

// The MD5 digest of raw bytes as 32 lower-case hexadecimal digits.
std::string Md5Hex(std::string_view bytes);

}  // namespace corvane
