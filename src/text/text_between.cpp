#include "text/text_between.h"

#include "text/text_search.h"

namespace corvane {
namespace {

constexpr std::string_view kQuoteToken = "#引号";
constexpr size_t kNotFound = kTextNotFound;

std::string ReplaceQuoteToken(std::string_view marker) {
  std::string out;
  out.reserve(marker.size());
  for (size_t i = 0; i < marker.size();) {
    // substr stops at the end of the marker, so a token cut short there compares unequal and is
    // copied byte by byte.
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
    const size_t found = FindTextIgnoringAsciiCase(source, start_marker);
    if (found == kNotFound) return {};
    body = found + start_marker.size();
  }
  // An empty end marker is found at the very beginning of the rest, so the result is empty.
  if (end_marker.empty()) return {};
  const size_t stop = FindTextIgnoringAsciiCase(source, end_marker, body);
  if (stop == kNotFound) return {};
  return std::string(source.substr(body, stop - body));
}

std::string TextAfterLast(std::string_view source, std::string_view marker) {
  if (marker.empty()) return {};
  const size_t found = FindLast(source, marker);
  if (found == kNotFound) return {};
  return std::string(source.substr(found + marker.size()));
}

}  // namespace corvane
