#include <windows.h>

#include <cstdint>

#include "base/code_page_936.h"
#include "base/encoding.h"

namespace corvane {
namespace {

constexpr UINT kGbk = 936;

// Appends the UTF-16 form of `in` converted from `code_page`; false (and nothing appended) when
// any byte of it is invalid there.
bool AppendWide(UINT code_page, std::string_view in, std::wstring* out) {
  if (in.empty()) return true;
  const int size = static_cast<int>(in.size());
  const int n = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, in.data(), size, nullptr, 0);
  if (n <= 0) return false;
  const size_t at = out->size();
  out->resize(at + static_cast<size_t>(n));
  MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, in.data(), size, out->data() + at, n);
  return true;
}

// Appends the form of `wide` in `code_page`; false (and nothing appended) when a character has no
// form there. Only code page 936 asks for the best-fit look-alikes to be refused.
bool AppendNarrow(UINT code_page, std::wstring_view wide, std::string* out) {
  if (wide.empty()) return true;
  const int size = static_cast<int>(wide.size());
  const DWORD flags = code_page == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL used_default = FALSE;
  BOOL* used = code_page == CP_UTF8 ? nullptr : &used_default;
  const int n = WideCharToMultiByte(code_page, flags, wide.data(), size, nullptr, 0, nullptr, used);
  if (n <= 0 || used_default) return false;
  const size_t at = out->size();
  out->resize(at + static_cast<size_t>(n));
  WideCharToMultiByte(code_page, flags, wide.data(), size, out->data() + at, n, nullptr, nullptr);
  return true;
}

// Converts the whole text through UTF-16; false when any part of it cannot be converted.
bool ConvertWhole(UINT from, UINT to, std::string_view in, std::string* out) {
  std::wstring wide;
  return AppendWide(from, in, &wide) && AppendNarrow(to, wide, out);
}

// Length of the code page 936 sequence starting at s[i]: one byte below 0x81 (0x80 is the euro
// sign), two for a lead byte. 0 when the sequence is cut off or its lead byte is 0xFF.
size_t GbkSequenceLength(std::string_view s, size_t i) {
  const auto c = static_cast<uint8_t>(s[i]);
  if (c <= 0x80) return 1;
  if (c == 0xFF || i + 1 >= s.size()) return 0;
  return 2;
}

}  // namespace

// Windows refuses a whole text for one bad byte, so the text is tried whole first (the common
// case) and, when that fails, one sequence at a time: each bad sequence then becomes `bad`, as
// glibc's converter does.
std::string ConvertCodePage936(CodePageDirection direction, std::string_view in,
                               std::string_view bad, CodePageSkip skip) {
  const bool to_utf8 = direction == CodePageDirection::kToUtf8;
  const UINT from = to_utf8 ? kGbk : CP_UTF8;
  const UINT to = to_utf8 ? CP_UTF8 : kGbk;
  std::string out;
  out.reserve(in.size() + in.size() / 2 + 16);
  if (ConvertWhole(from, to, in, &out)) return out;
  out.clear();
  for (size_t pos = 0; pos < in.size();) {
    const size_t n = to_utf8 ? GbkSequenceLength(in, pos) : Utf8CharLength(in, pos);
    if (n != 0 && ConvertWhole(from, to, in.substr(pos, n), &out)) {
      pos += n;
      continue;
    }
    out.append(bad);
    pos += skip(in, pos);
  }
  return out;
}

}  // namespace corvane
