#include "net/picture_type.h"

#include <array>
#include <cstdint>

#include "base/ascii_text.h"

namespace corvane {

std::string SignatureText(std::string_view bytes) {
  std::string text;
  const size_t n = bytes.size() < 10 ? bytes.size() : 10;
  for (size_t i = 0; i < n; ++i) {
    const auto b = static_cast<uint8_t>(bytes[i]);
    if (b == 0) {
      text += "00";
    } else {
      // A non-zero byte below 0x10 gives one digit but zero gives two, and the table's prefixes
      // rely on it: 00 00 01 00 01 00 20 20 becomes "00001001002020", the "ico" entry.
      if (b >= 0x10) text.push_back(HexDigit(b >> 4, /*capitals=*/true));
      text.push_back(HexDigit(b & 0x0F, /*capitals=*/true));
    }
  }
  return text;
}

namespace {

struct Rule {
  std::string_view prefix;
  std::string_view type;
};

// Tested in order; the first matching prefix decides.
constexpr std::array<Rule, 11> kRules = {{
    {"FFD8", "jpg"},
    {"0000100000", "tga"},
    {"474946383961", "gif"},
    {"474946383761", "gif"},
    {"89504E47", "png"},
    {"424D", "bmp"},
    {"4D4D", "tiff"},
    {"4949", "tiff"},
    {"00001001002020", "ico"},
    {"464F524D", "iff"},
    {"52494646", "ani"},
}};

const Rule* RuleFor(const std::string& signature) {
  for (const Rule& rule : kRules) {
    if (signature.starts_with(rule.prefix)) return &rule;
  }
  return nullptr;
}

}  // namespace

std::string PictureType(std::string_view bytes) {
  const std::string sig = SignatureText(bytes);
  const Rule* rule = RuleFor(sig);
  return rule != nullptr ? std::string(rule->type) : sig.substr(0, 10) + ".JPG";
}

bool IsPicture(std::string_view bytes) { return RuleFor(SignatureText(bytes)) != nullptr; }

}  // namespace corvane
