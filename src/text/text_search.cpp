#include "text/text_search.h"

#include <algorithm>
#include <vector>

#include "base/ascii_text.h"
#include "base/encoding.h"

namespace corvane {
namespace {

constexpr size_t kNotFound = kTextNotFound;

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

}  // namespace

size_t FindTextIgnoringAsciiCase(std::string_view source, std::string_view pattern, size_t from) {
  const std::string_view rest = source.substr(from);
  const size_t found = Search(
      rest.size(), [&](size_t i) { return AsciiLower(rest[i]); }, pattern.size(),
      [&](size_t k) { return AsciiLower(pattern[k]); },
      [&](size_t begin) {
        return IsUtf8CharBoundary(source, from + begin) &&
               IsUtf8CharBoundary(source, from + begin + pattern.size());
      });
  return found == kNotFound ? kNotFound : from + found;
}

// The first occurrence of the reversed pattern in the reversed source.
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

std::string ReplaceIgnoringAsciiCase(std::string_view text, std::string_view needle,
                                     std::string_view replacement) {
  std::string out;
  out.reserve(text.size());
  size_t copied = 0;  // text before this position is in `out` already
  for (size_t at = FindTextIgnoringAsciiCase(text, needle); at != kNotFound;
       at = FindTextIgnoringAsciiCase(text, needle, copied)) {
    out.append(text.substr(copied, at - copied));
    out.append(replacement);
    copied = at + needle.size();
  }
  out.append(text.substr(copied));
  return out;
}

namespace {

// False when the character before `at` would make the address the tail of a longer one
// ("//host/a.jpg" inside "http://host/a.jpg").
bool StartsAddress(std::string_view text, size_t at) {
  if (at == 0) return true;
  const char c = text[at - 1];
  const bool continues = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
                         (c >= 'A' && c <= 'Z') ||
                         std::string_view("-._~:/%+@").find(c) != std::string_view::npos;
  return !continues;
}

bool EndsAddress(std::string_view text, size_t end) {
  if (end >= text.size()) return true;
  const char c = text[end];
  if (static_cast<unsigned char>(c) >= 0x80) return true;
  switch (c) {
    case ' ':
    case '\t':
    case '\r':
    case '\n':
    case '"':
    case '\'':
    case '<':
    case '>':
    case '(':
    case ')':
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string ReplaceWholeAddresses(std::string_view text,
                                  const std::vector<AddressReplacement>& replacements) {
  struct Hit {
    size_t at, length, index;
  };
  std::vector<Hit> hits;
  for (size_t index = 0; index < replacements.size(); ++index) {
    const std::string& address = replacements[index].address;
    if (address.empty()) continue;
    for (size_t at = FindTextIgnoringAsciiCase(text, address); at != kNotFound;
         at = FindTextIgnoringAsciiCase(text, address, at + 1)) {
      // An address without a scheme ("//host/a.jpg") is the tail of every full one.
      const bool whole_start = !address.starts_with('/') || StartsAddress(text, at);
      if (whole_start && EndsAddress(text, at + address.size()))
        hits.push_back({at, address.size(), index});
    }
  }
  // By place, the longest first at each place.
  std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
    return a.at != b.at ? a.at < b.at : a.length > b.length;
  });
  std::string out;
  out.reserve(text.size());
  size_t copied = 0;
  for (const Hit& hit : hits) {
    if (hit.at < copied) continue;  // inside an address already replaced
    out.append(text.substr(copied, hit.at - copied));
    out.append(replacements[hit.index].replacement);
    copied = hit.at + hit.length;
  }
  out.append(text.substr(copied));
  return out;
}

}  // namespace corvane
