#include "base/ascii_text.h"

#include <algorithm>
#include <cstddef>

namespace corvane {

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string AsciiLowerCopy(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string AsciiUpperCopy(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiUpper(c);
  return out;
}

bool IsAsciiAlphanumeric(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  // The size test comes first because std::equal gets no end for b and would read past a shorter
  // one.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return AsciiLower(x) == AsciiLower(y);
         });
}

bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         EqualIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

size_t FindIgnoringAsciiCase(std::string_view text, std::string_view needle, size_t from) {
  if (from > text.size()) return std::string_view::npos;
  const auto it =
      std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), needle.begin(),
                  needle.end(), [](char a, char b) { return AsciiLower(a) == AsciiLower(b); });
  if (it == text.end() && !needle.empty()) return std::string_view::npos;
  return static_cast<size_t>(it - text.begin());
}

bool ContainsIgnoringAsciiCase(std::string_view text, std::string_view needle) {
  return FindIgnoringAsciiCase(text, needle) != std::string_view::npos;
}

bool IsBlankByte(char c, std::string_view blanks) {
  return blanks.find(c) != std::string_view::npos;
}

bool IsBlankText(std::string_view text, std::string_view blanks) {
  return text.find_first_not_of(blanks) == std::string_view::npos;
}

std::string_view TrimBlanks(std::string_view text, std::string_view blanks) {
  const size_t begin = text.find_first_not_of(blanks);
  // Empty or all-blank text ends here, so the search from the back below is sure to find a byte.
  if (begin == std::string_view::npos) return {};
  const size_t end = text.find_last_not_of(blanks);
  return text.substr(begin, end - begin + 1);
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

char HexDigit(int value, bool capitals) {
  return (capitals ? "0123456789ABCDEF" : "0123456789abcdef")[value & 0x0F];
}

std::string HexText(std::string_view bytes, bool capitals) {
  std::string text;
  text.reserve(bytes.size() * 2);
  for (char ch : bytes) {
    // The high half comes first: 0xE4 splits into 14 and 4 and gives "e4".
    const auto b = static_cast<unsigned char>(ch);
    text.push_back(HexDigit(b >> 4, capitals));
    text.push_back(HexDigit(b & 0x0F, capitals));
  }
  return text;
}

}  // namespace corvane
