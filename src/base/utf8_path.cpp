#include "base/utf8_path.h"

#include <cstdint>

namespace corvane {
namespace {

// The text with every byte that does not belong to a well-formed UTF-8 sequence replaced by
// U+FFFD, so that the conversion to UTF-16 cannot fail.
std::u8string WellFormed(std::string_view text) {
  std::u8string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<uint8_t>(text[i]);
    size_t length = lead < 0x80                    ? 1
                    : lead >= 0xC2 && lead <= 0xDF ? 2
                    : lead >= 0xE0 && lead <= 0xEF ? 3
                    : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                   : 0;
    if (length > 1 && i + length <= text.size()) {
      const auto second = static_cast<uint8_t>(text[i + 1]);
      // The second byte's range rules out overlong forms, surrogates and values past U+10FFFF.
      const uint8_t low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
      const uint8_t high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
      bool good = second >= low && second <= high;
      for (size_t k = 2; good && k < length; ++k) {
        good = (static_cast<uint8_t>(text[i + k]) & 0xC0) == 0x80;
      }
      if (!good) length = 0;
    } else if (length > 1) {
      length = 0;
    }
    if (length == 0) {
      out.append(u8"\uFFFD");
      ++i;
      continue;
    }
    out.append(reinterpret_cast<const char8_t*>(text.data() + i), length);
    i += length;
  }
  return out;
}

}  // namespace

std::filesystem::path PathFromUtf8(std::string_view utf8) {
  if constexpr (std::filesystem::path::preferred_separator == '/') {
    // POSIX names are bytes: any text names a file as it is.
    return std::filesystem::path(std::string(utf8));
  } else {
    return std::filesystem::path(WellFormed(utf8));
  }
}

std::string PathToUtf8(const std::filesystem::path& path) {
  if constexpr (std::filesystem::path::preferred_separator == '/') {
    return path.string();
  } else {
    // A name the system holds is well-formed UTF-16 but for lone surrogates, which no name
    // typed or made by Corvane contains.
    try {
      const std::u8string text = path.u8string();
      return std::string(text.begin(), text.end());
    } catch (const std::exception&) {
      return "?";
    }
  }
}

}  // namespace corvane
