#include "collect/page_text.h"

#include <algorithm>
#include <cctype>

#include "base/encoding.h"
#include "net/timed_request.h"

namespace corvane {
namespace {

// Pages declare their charset in the head; a declaration further down is not looked for.
constexpr size_t kMetaSearchBytes = 8192;

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string AsciiLowerText(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), AsciiLower);
  return lower;
}

// The charset name after the first "charset=" of the text (letters lower-cased), or "".
std::string CharsetOf(std::string_view text) {
  const std::string lower = AsciiLowerText(text);
  size_t at = lower.find("charset");
  while (at != std::string::npos) {
    size_t i = at + 7;
    while (i < lower.size() && lower[i] == ' ') ++i;
    if (i < lower.size() && lower[i] == '=') {
      ++i;
      while (i < lower.size() && (lower[i] == ' ' || lower[i] == '"' || lower[i] == '\'')) ++i;
      size_t end = i;
      while (end < lower.size() && (std::isalnum(static_cast<unsigned char>(lower[end])) != 0 ||
                                    lower[end] == '-' || lower[end] == '_')) {
        ++end;
      }
      if (end > i) return lower.substr(i, end - i);
    }
    at = lower.find("charset", at + 7);
  }
  return {};
}

// The value of the Content-Type header line of raw response headers, or "".
std::string_view ContentTypeOf(std::string_view headers) {
  size_t start = 0;
  while (start < headers.size()) {
    size_t end = headers.find('\n', start);
    if (end == std::string_view::npos) end = headers.size();
    const std::string_view line = headers.substr(start, end - start);
    constexpr std::string_view kName = "content-type:";
    if (line.size() >= kName.size() && AsciiLowerText(line.substr(0, kName.size())) == kName) {
      return line.substr(kName.size());
    }
    start = end + 1;
  }
  return {};
}

bool IsUtf8Name(std::string_view charset) { return charset == "utf-8" || charset == "utf8"; }

}  // namespace

std::string DecodePageBytes(std::string bytes, std::string_view content_type) {
  std::replace(bytes.begin(), bytes.end(), '\0', ' ');
  std::string charset = CharsetOf(content_type);
  if (charset.empty()) {
    std::string_view head = std::string_view(bytes).substr(0, kMetaSearchBytes);
    const std::string lower_head = AsciiLowerText(head);
    const size_t head_end = lower_head.find("</head>");
    if (head_end != std::string::npos) head = head.substr(0, head_end);
    charset = CharsetOf(head);
  }
  if (IsUtf8Name(charset)) return SanitizeUtf8(bytes);
  return GbkToUtf8(bytes);
}

std::string FetchPageText(const std::string& address) {
  std::string headers;
  TimedRequestOptions options;
  options.returned_headers = &headers;
  std::string body = TimedRequest(address, options);
  if (body.empty()) return {};
  return DecodePageBytes(std::move(body), ContentTypeOf(headers));
}

}  // namespace corvane
