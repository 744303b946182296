#include "collect/page_text.h"

#include <algorithm>

#include "base/ascii_text.h"
#include "base/encoding.h"
#include "net/timed_request.h"

namespace corvane {
namespace {

// Pages declare their charset in the head; a head longer than this is not searched further.
constexpr size_t kHeadSearchBytes = 64 * 1024;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsNameByte(char c) { return IsAsciiAlphanumeric(c) || c == '-' || c == '_'; }

// The charset name after the first "charset=" of the lower-case text from `at` on, or "".
std::string CharsetOf(std::string_view lower, size_t at = 0) {
  at = lower.find("charset", at);
  while (at != std::string_view::npos) {
    size_t i = at + 7;
    while (i < lower.size() && lower[i] == ' ') ++i;
    if (i < lower.size() && lower[i] == '=') {
      ++i;
      while (i < lower.size() && (lower[i] == ' ' || lower[i] == '"' || lower[i] == '\'')) ++i;
      size_t end = i;
      while (end < lower.size() && IsNameByte(lower[end])) ++end;
      if (end > i) return std::string(lower.substr(i, end - i));
    }
    at = lower.find("charset", at + 7);
  }
  return {};
}

// The charset a <meta> tag (lower-case, without its "<meta" and ">") declares, or "": its own
// charset attribute, or the content of an http-equiv="Content-Type" tag.
std::string MetaCharset(std::string_view tag) {
  if (tag.find("http-equiv") != std::string_view::npos &&
      tag.find("content-type") != std::string_view::npos) {
    return CharsetOf(tag);
  }
  for (size_t at = tag.find("charset"); at != std::string_view::npos;
       at = tag.find("charset", at + 7)) {
    // An attribute name, not part of another name or of a value.
    if (at > 0 && IsBlankByte(tag[at - 1])) {
      return CharsetOf(tag, at);
    }
  }
  return {};
}

// The charset the page's head declares in its first <meta> tag that declares one, or "". The
// head ends at "</head>" or "<body", whichever comes first.
std::string HeadCharset(std::string_view bytes) {
  const std::string lower = AsciiLowerCopy(bytes.substr(0, kHeadSearchBytes));
  const size_t head_end = std::min(lower.find("</head>"), lower.find("<body"));
  const std::string_view head = std::string_view(lower).substr(0, head_end);
  for (size_t at = head.find("<meta"); at != std::string_view::npos;
       at = head.find("<meta", at + 5)) {
    const size_t end = head.find('>', at);
    const std::string_view tag =
        head.substr(at + 5, end == std::string_view::npos ? std::string_view::npos : end - at - 5);
    std::string charset = MetaCharset(tag);
    if (!charset.empty()) return charset;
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
    if (StartsWithIgnoringAsciiCase(line, kName)) {
      return line.substr(kName.size());
    }
    start = end + 1;
  }
  return {};
}

bool IsUtf8Name(std::string_view charset) { return charset == "utf-8" || charset == "utf8"; }

}  // namespace

std::string DecodePageBytes(std::string bytes, std::string_view content_type) {
  if (std::string_view(bytes).starts_with(kByteOrderMark)) {
    bytes.erase(0, kByteOrderMark.size());
    std::replace(bytes.begin(), bytes.end(), '\0', ' ');
    return SanitizeUtf8(bytes);
  }
  std::replace(bytes.begin(), bytes.end(), '\0', ' ');
  std::string charset = CharsetOf(AsciiLowerCopy(content_type));
  if (charset.empty()) charset = HeadCharset(bytes);
  if (IsUtf8Name(charset)) return SanitizeUtf8(bytes);
  return GbkToUtf8(bytes);
}

PageResult FetchPage(const std::string& address, const CancelToken* cancel) {
  std::string headers;
  TimedRequestOptions options;
  options.returned_headers = &headers;
  options.cancel = cancel;
  TransferResult result = TimedRequestResult(address, options);
  if (!result.ok()) return {{}, std::move(result.error)};
  return {DecodePageBytes(std::move(result.body), ContentTypeOf(headers)), {}};
}

}  // namespace corvane
