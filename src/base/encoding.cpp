#include "base/encoding.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>

#include "base/code_page_936.h"

namespace corvane {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

}  // namespace

size_t Utf8CharLength(std::string_view s, size_t i) {
  const auto b = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  const uint8_t c = b(i);
  if (c < 0x80) return 1;
  size_t n;
  uint8_t lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  if (b(i + 1) < lo || b(i + 1) > hi) return 0;
  for (size_t k = 2; k < n; ++k) {
    if (b(i + k) < 0x80 || b(i + k) > 0xBF) return 0;
  }
  return n;
}

bool IsUtf8CharBoundary(std::string_view text, size_t p) {
  if (p == 0 || p >= text.size() || (static_cast<uint8_t>(text[p]) & 0xC0) != 0x80) return true;
  for (size_t back = 1; back <= 3 && back <= p; ++back) {
    if ((static_cast<uint8_t>(text[p - back]) & 0xC0) == 0x80) continue;
    return Utf8CharLength(text, p - back) <= back;
  }
  return true;
}

namespace {

// The position of the first byte at or after i that is not ASCII (bytes.size() when none),
// checking eight bytes at a time: markup is mostly ASCII.
size_t SkipAscii(std::string_view bytes, size_t i) {
  while (i + 8 <= bytes.size()) {
    uint64_t word;
    std::memcpy(&word, bytes.data() + i, 8);
    if (word & 0x8080808080808080ULL) break;
    i += 8;
  }
  while (i < bytes.size() && static_cast<uint8_t>(bytes[i]) < 0x80) ++i;
  return i;
}

// Length of the ill-formed sequence starting at s[i]: a lead byte with the continuation bytes
// that follow it (as many as it announces, less one), so that a cut-off character counts once.
size_t IllFormedLength(std::string_view s, size_t i) {
  const auto c = static_cast<uint8_t>(s[i]);
  size_t expected = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
  size_t n = 1;
  while (n < expected - 1 && i + n < s.size() && (static_cast<uint8_t>(s[i + n]) & 0xC0) == 0x80) {
    ++n;
  }
  return n;
}

}  // namespace

std::string GbkToUtf8(std::string_view gbk) {
  // ASCII-only text, the common case for markup, needs no conversion.
  if (SkipAscii(gbk, 0) == gbk.size()) return std::string(gbk);
  return ConvertCodePage936(CodePageDirection::kToUtf8, gbk, kReplacement,
                            [](std::string_view, size_t) -> size_t { return 1; });
}

std::string Utf8ToGbk(std::string_view utf8) {
  std::string in;
  in.reserve(utf8.size());
  // Characters GBK lacks but has a plain look-alike for.
  for (size_t i = 0; i < utf8.size();) {
    if (utf8.compare(i, 2, "\xC2\xA5") == 0) {  // U+00A5 yen sign
      in.append("\xEF\xBF\xA5");                // U+FFE5 full-width yen sign
      i += 2;
    } else if (utf8.compare(i, 2, "\xC2\xA0") == 0) {  // U+00A0 no-break space
      in.push_back(' ');
      i += 2;
    } else {
      in.push_back(utf8[i++]);
    }
  }
  return ConvertCodePage936(CodePageDirection::kFromUtf8, in, "?",
                            [](std::string_view s, size_t i) {
                              size_t n = Utf8CharLength(s, i);
                              return n != 0 ? n : IllFormedLength(s, i);
                            });
}

namespace {

// The code point of the well-formed character of length n (1-4) at s[i].
uint32_t CodePointAt(std::string_view s, size_t i, size_t n) {
  const auto b = [&](size_t k) { return static_cast<uint32_t>(static_cast<uint8_t>(s[i + k])); };
  switch (n) {
    case 1:
      return b(0);
    case 2:
      return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    case 3:
      return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    default:
      return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
  }
}

// Whether GBK holds each character of the Basic Multilingual Plane, asked of the platform's
// converter the first time a character is met: 0 not asked yet, 1 held, 2 not held. Code page 936
// holds nothing beyond that plane. Any thread may ask; two threads asking at once store the same
// answer.
class GbkRepertoire {
 public:
  bool Holds(std::string_view character, uint32_t code_point) {
    if (code_point < 0x80) return true;
    if (code_point > 0xFFFF) return false;
    std::atomic<uint8_t>& known = known_[code_point];
    uint8_t answer = known.load(std::memory_order_relaxed);
    if (answer == 0) {
      const std::string gbk =
          ConvertCodePage936(CodePageDirection::kFromUtf8, character, "\x01",
                             [](std::string_view s, size_t) -> size_t { return s.size(); });
      answer = gbk.find('\x01') == std::string::npos && !gbk.empty() ? 1 : 2;
      known.store(answer, std::memory_order_relaxed);
    }
    return answer == 1;
  }

 private:
  std::array<std::atomic<uint8_t>, 0x10000> known_{};
};

GbkRepertoire& Repertoire() {
  static GbkRepertoire* repertoire =
      new GbkRepertoire;  // never destroyed: threads may outlive main
  return *repertoire;
}

// Walks the text character by character: ASCII runs go to `ascii`, every other character (or
// ill-formed sequence, as U+FFFD) to `other` with its bytes and code point.
template <typename Ascii, typename Other>
void ForEachCharacter(std::string_view text, Ascii ascii, Other other) {
  for (size_t i = 0; i < text.size();) {
    const size_t ascii_end = SkipAscii(text, i);
    if (ascii_end > i) ascii(text.substr(i, ascii_end - i));
    i = ascii_end;
    if (i == text.size()) break;
    const size_t n = Utf8CharLength(text, i);
    if (n == 0) {
      other(kReplacement, 0xFFFDu);
      i += IllFormedLength(text, i);
    } else {
      other(text.substr(i, n), CodePointAt(text, i, n));
      i += n;
    }
  }
}

constexpr uint32_t kYen = 0xA5, kNoBreakSpace = 0xA0;
constexpr std::string_view kFullWidthYen = "\xEF\xBF\xA5";  // U+FFE5

std::string CharacterReference(uint32_t code_point) {
  return "&#" + std::to_string(code_point) + ";";
}

}  // namespace

std::string FitToGbk(std::string_view utf8, GbkFit fit, int* lost) {
  std::string out;
  out.reserve(utf8.size());
  int count = 0;
  ForEachCharacter(
      utf8, [&](std::string_view ascii) { out.append(ascii); },
      [&](std::string_view character, uint32_t code_point) {
        if (code_point == kYen) {
          out.append(kFullWidthYen);
        } else if (code_point == kNoBreakSpace) {
          out.push_back(' ');
        } else if (Repertoire().Holds(character, code_point)) {
          out.append(character);
        } else {
          ++count;
          if (fit == GbkFit::kSpace) {
            out.push_back(' ');
          } else {
            out.append(CharacterReference(code_point));
          }
        }
      });
  if (lost != nullptr) *lost += count;
  return out;
}

std::string HtmlTextForGbk(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  ForEachCharacter(
      utf8,
      [&](std::string_view ascii) {
        for (char c : ascii) {
          if (c == '&') {
            out.append("&amp;");
          } else if (c == '"') {
            out.append("&quot;");
          } else {
            out.push_back(c);
          }
        }
      },
      [&](std::string_view character, uint32_t code_point) {
        if (Repertoire().Holds(character, code_point)) {
          out.append(character);
        } else {
          out.append(CharacterReference(code_point));
        }
      });
  return out;
}

bool IsValidUtf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    i = SkipAscii(bytes, i);
    if (i == bytes.size()) break;
    size_t n = Utf8CharLength(bytes, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string SanitizeUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    const size_t ascii_end = SkipAscii(bytes, i);
    out.append(bytes.substr(i, ascii_end - i));
    i = ascii_end;
    if (i == bytes.size()) break;
    size_t n = Utf8CharLength(bytes, i);
    if (n == 0) {
      out.append(kReplacement);
      i += IllFormedLength(bytes, i);
    } else {
      out.append(bytes.substr(i, n));
      i += n;
    }
  }
  return out;
}

}  // namespace corvane
