#include "text/text_between.h"

#include <vector>

#include "base/encoding.h"

namespace corvane {
namespace {

constexpr std::string_view kQuoteToken = "#引号";
constexpr size_t kNotFound = std::string_view::npos;

unsigned char FoldAsciiCase(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// Knuth-Morris-Pratt search over byte accessors, so that the same code searches forwards,
// backwards and with or without case folding in linear time. Returns the first index i (in the
// accessors' index space) where the pattern occurs and accept(i) holds, or kNotFound.
template <typename TextAt, typename PatternAt, typename Accept>
size_t Search(size_t text_size, TextAt text_at, size_t pattern_size, PatternAt pattern_at,
              Accept accept) {
  if (pattern_size == 0 || pattern_size > text_size) return kNotFound;
  // fail[k]: length of the longest proper border of the pattern's first k + 1 bytes.
  std::vector<size_t> fail(pattern_size, 0);
  for (size_t k = 1, border = 0; k < pattern_size; ++k) {
    while (border > 0 && pattern_at(k) != pattern_at(border)) border = fail[border - 1];
    if (pattern_at(k) == pattern_at(border)) ++border;
    fail[k] = border;
  }
  for (size_t i = 0, matched = 0; i < text_size; ++i) {
    while (matched > 0 && text_at(i) != pattern_at(matched)) matched = fail[matched - 1];
    if (text_at(i) == pattern_at(matched)) ++matched;
    if (matched == pattern_size) {
      const size_t begin = i + 1 - pattern_size;
      if (accept(begin)) return begin;
      matched = fail[matched - 1];
    }
  }
  return kNotFound;
}

// First occurrence of the pattern in the source at or after `from`, ignoring ASCII letter case.
size_t FindIgnoringAsciiCase(std::string_view source, size_t from, std::string_view pattern) {
  const std::string_view rest = source.substr(from);
  const size_t found = Search(
      rest.size(), [&](size_t i) { return FoldAsciiCase(rest[i]); }, pattern.size(),
      [&](size_t k) { return FoldAsciiCase(pattern[k]); },
      [&](size_t begin) {
        return IsUtf8CharBoundary(source, from + begin) &&
               IsUtf8CharBoundary(source, from + begin + pattern.size());
      });
  return found == kNotFound ? kNotFound : from + found;
}

// Last occurrence of the pattern in the source (exact bytes): the first one of the reversed
// pattern in the reversed source.
size_t FindLast(std::string_view source, std::string_view pattern) {
  const size_t n = source.size();
  const size_t m = pattern.size();
  const size_t found = Search(
      n, [&](size_t i) { return source[n - 1 - i]; }, m,
      [&](size_t k) { return pattern[m - 1 - k]; },
      [&](size_t begin) {
        return IsUtf8CharBoundary(source, n - begin - m) && IsUtf8CharBoundary(source, n - begin);
      });
  return found == kNotFound ? kNotFound : n - found - m;
}

std::string ReplaceQuoteToken(std::string_view marker) {
  std::string out;
  out.reserve(marker.size());
  for (size_t i = 0; i < marker.size();) {
    if (marker.substr(i, kQuoteToken.size()) == kQuoteToken) {
      out.push_back('"');
      i += kQuoteToken.size();
    } else {
      out.push_back(marker[i++]);
    }
  }
  return out;
}

}  // namespace

std::string TextBetween(std::string_view source, std::string_view start, std::string_view end) {
  if (source.empty()) return {};
  const std::string start_marker = ReplaceQuoteToken(start);
  const std::string end_marker = ReplaceQuoteToken(end);
  size_t body = 0;
  if (!start_marker.empty()) {
    const size_t found = FindIgnoringAsciiCase(source, 0, start_marker);
    if (found == kNotFound) return {};
    body = found + start_marker.size();
  }
  // An empty end marker is found at the very beginning of the rest, so the result is empty.
  if (end_marker.empty()) return {};
  const size_t stop = FindIgnoringAsciiCase(source, body, end_marker);
  if (stop == kNotFound) return {};
  return std::string(source.substr(body, stop - body));
}

std::string TextAfterLast(std::string_view source, std::string_view marker) {
  if (marker.empty()) return {};
  const size_t found = FindLast(source, marker);
  if (found == kNotFound) return {};
  return std::string(source.substr(found + marker.size()));
}

std::string_view TrimBlanks(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n\v\f";
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

}  // namespace corvane
