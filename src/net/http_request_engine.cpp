#include "net/http_request_engine.h"

#include <utility>
#include <vector>

#include "base/ascii_text.h"
#include "net/curl_transfer.h"
#include "net/http_exchange.h"

namespace corvane {
namespace {

constexpr std::string_view kDefaultAccept =
    "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/x-shockwave-flash, "
    "application/vnd.ms-excel, application/vnd.ms-powerpoint, application/msword, */*";

// Header text to lines; any line break ends a line, so no caller text can start a new one
// inside a header.
std::vector<std::string> HeaderLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    // Empty pieces are skipped, because "\r\n" counts as two breaks: in "A: 1\r\nB: 2" the break
    // at 4 ends the first line and the one at 5 yields nothing.
    if (end > start) lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace

std::string CompleteRequestHeaders(std::string_view headers, std::string_view url) {
  std::string text(headers);
  if (!text.empty() && text.back() != '\n') text += "\r\n";
  const std::string caller = text;
  if (!ContainsIgnoringAsciiCase(caller, "Accept: ")) {
    text += "Accept: ";
    text += kDefaultAccept;
    text += "\r\n";
  }
  if (!ContainsIgnoringAsciiCase(caller, "Referer: ")) {
    text += "Referer: ";
    text += url;
    text += "\r\n";
  }
  if (!ContainsIgnoringAsciiCase(caller, "Accept-Language: ")) text += "Accept-Language: zh-cn\r\n";
  return text;
}

void AppendSetCookies(std::string_view raw_headers, std::string* cookies) {
  constexpr std::string_view kMarker = "Set-Cookie:";
  if (raw_headers.find(kMarker) == std::string_view::npos) return;
  size_t start = 0;
  // At the last line `end` is the text's size, so `start` moves past it and the loop ends. A text
  // ending in "\r\n" gives one more, empty line, which is skipped.
  while (start <= raw_headers.size()) {
    size_t end = raw_headers.find("\r\n", start);
    if (end == std::string_view::npos) end = raw_headers.size();
    const std::string_view line = raw_headers.substr(start, end - start);
    start = end + 2;
    if (line.find("Set-Cookie") == std::string_view::npos) continue;
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const size_t value_end = line.find(';', equals + 1);
    // Drops cookies with nothing between "=" and ";", so "Set-Cookie: a=; path=/" adds nothing.
    if (value_end == std::string_view::npos || value_end == equals + 1) continue;
    const size_t marker = line.find(kMarker);
    if (marker == std::string_view::npos) continue;
    // The cookie runs from the marker to the first ";", which leaves the attributes out:
    // "Set-Cookie: id=7; path=/" adds "id=7".
    const size_t cookie_begin = marker + kMarker.size();
    const size_t cookie_end = line.find(';', cookie_begin);
    if (cookie_end == std::string_view::npos) continue;
    if (!cookies->empty()) *cookies += "; ";
    *cookies += TrimBlanks(line.substr(cookie_begin, cookie_end - cookie_begin));
  }
}

bool EngineTransferRequest(const HttpExchange& exchange, CurlRequest* request) {
  *request = CurlRequest();
  if (exchange.method == "POST") {
    request->post = true;
  } else if (!exchange.method.empty() && exchange.method != "GET") {
    return false;
  }

  std::string header_text = CompleteRequestHeaders(exchange.headers, exchange.url);
  if (request->post && !exchange.post_data.empty() &&
      !ContainsIgnoringAsciiCase(header_text, "Content-Type: ")) {
    header_text += "Content-Type: application/x-www-form-urlencoded\r\n";
  }
  request->header_lines = HeaderLines(header_text);
  if (request->post) {
    bool has_type = false;
    for (const std::string& line : request->header_lines) {
      has_type = has_type || StartsWithIgnoringAsciiCase(line, "Content-Type:");
    }
    // An empty POST goes out without a type; libcurl would otherwise add its own.
    if (!has_type) request->header_lines.push_back("Content-Type:");
  }

  request->url = exchange.url;
  request->post_data = exchange.post_data;
  request->cookies = exchange.cookies;
  request->cookie_jar = exchange.cookie_jar;
  request->proxy = exchange.proxy;
  request->user_name = exchange.user_name;
  request->password = exchange.password;
  request->time_limit_ms = exchange.time_limit_ms;
  request->stall_limit_seconds = exchange.low_speed_seconds;
  request->low_speed_bytes = exchange.low_speed_bytes;
  request->cancel = exchange.cancel;
  request->max_body_bytes = exchange.max_body_bytes;
  request->reuse_connection = exchange.reuse_connection;
  request->want_headers = exchange.want_headers || exchange.want_cookies;
  return true;
}

void HttpRequestEngine(HttpExchange& exchange) {
  if (exchange.state != ExchangeState::kRequested) return;
  if (!TransferHandleAvailable()) {
    exchange.result = TransferResult::Failure(kNoTransferText);
    return;
  }
  exchange.state = ExchangeState::kConnected;
  // Replaces whatever an earlier run left in the exchange, so an early return below cannot show an
  // old response.
  exchange.result = TransferResult::Failure(kNoTransferText);
  exchange.response_headers.clear();
  exchange.response_cookies.clear();

  CurlRequest request;
  if (!EngineTransferRequest(exchange, &request)) {
    exchange.result = TransferResult::Failure(kUnsupportedMethodText);
    return;
  }

  std::string headers;
  exchange.result = PerformTransfer(request, &headers);
  if (exchange.result.ok()) {
    // Cookies are read before the next line moves the header text away.
    if (exchange.want_cookies) AppendSetCookies(headers, &exchange.response_cookies);
    if (exchange.want_headers) exchange.response_headers = std::move(headers);
  }
  // A failed transfer is complete too; result.ok() tells the two apart.
  exchange.state = ExchangeState::kComplete;
}

}  // namespace corvane
