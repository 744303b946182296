#include "text/text_replace.h"

#include <array>
#include <optional>
#include <utility>

#include "base/ascii_text.h"

namespace corvane {
namespace {

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// The character a reference's name (between "&" and ";") stands for, if it stands for one.
std::optional<char32_t> ReferencedCharacter(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, char32_t>, 6> kNamed = {{
      {"amp", U'&'},
      {"lt", U'<'},
      {"gt", U'>'},
      {"quot", U'"'},
      {"apos", U'\''},
      {"nbsp", U' '},
  }};
  for (const auto& [named, c] : kNamed) {
    if (name == named) return c;
  }
  if (name.size() < 2 || name[0] != '#') return std::nullopt;
  const bool hex = name[1] == 'x' || name[1] == 'X';
  const std::string_view digits = name.substr(hex ? 2 : 1);
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  char32_t value = 0;
  for (const char d : digits) {
    const int v = hex ? HexDigitValue(d) : (d >= '0' && d <= '9' ? d - '0' : -1);
    if (v < 0) return std::nullopt;
    value = value * (hex ? 16 : 10) + static_cast<char32_t>(v);
  }
  if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
  return value;
}

}  // namespace

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  // An empty pattern would match without moving start, and the loop would not end.
  if (from.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  size_t start = 0;
  for (size_t hit = text.find(from); hit != std::string_view::npos; hit = text.find(from, start)) {
    out.append(text, start, hit - start);
    out.append(to);
    start = hit + from.size();
  }
  out.append(text, start, std::string_view::npos);
  return out;
}

std::string DecodeCharacterReferences(std::string_view html) {
  constexpr size_t kLongestName = 10;  // "#x10FFFF" and the named ones fit
  std::string out;
  out.reserve(html.size());
  size_t start = 0;
  for (size_t amp = html.find('&'); amp != std::string_view::npos; amp = html.find('&', amp + 1)) {
    const size_t semicolon = html.substr(amp + 1, kLongestName + 1).find(';');
    if (semicolon == std::string_view::npos) continue;
    const std::optional<char32_t> c = ReferencedCharacter(html.substr(amp + 1, semicolon));
    if (!c) continue;
    out.append(html, start, amp - start);
    AppendUtf8(out, *c);
    start = amp + semicolon + 2;
    amp = start - 1;
  }
  out.append(html, start, std::string_view::npos);
  return out;
}

}  // namespace corvane
