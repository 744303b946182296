#include "net/com_http_client.h"

#include <algorithm>
#include <string>
#include <utility>

#include "base/ascii_text.h"
#include "net/curl_transfer.h"
#include "net/http_request_engine.h"

namespace corvane {
namespace {

constexpr int kDefaultTimeoutSeconds = 15;

}  // namespace

bool ComHttpTransferRequest(std::string_view url, const ComHttpOptions& options,
                            CurlRequest* request) {
  *request = CurlRequest();
  const std::string method = options.method.empty() ? "GET" : AsciiUpperCopy(options.method);
  if (method == "POST") {
    request->post = true;
    request->post_data = options.post_data;
  } else if (method != "GET") {
    return false;
  }
  request->url = std::string(url);

  // The fixed header set, in this order, on every request.
  request->header_lines = {
      "Referrer: " + (options.referrer.empty() ? std::string(url) : options.referrer),
      "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, "
      "application/x-shockwave-flash, application/vnd.ms-excel, application/vnd.ms-powerpoint, "
      "application/msword, */*",
      "Accept-Language: zh-cn",
      "Content-Type: application/x-www-form-urlencoded",
  };
  request->cookies = options.cookies;  // sent last, as "Cookie: …"

  request->proxy = options.proxy;
  request->proxy_user_name = options.proxy_user_name;
  request->proxy_password = options.proxy_password;

  // One limit for each phase: resolving and connecting together, then any stall while sending
  // or receiving.
  const int seconds =
      options.timeout_seconds > 0 ? options.timeout_seconds : kDefaultTimeoutSeconds;
  request->connect_limit_ms = static_cast<long>(seconds) * 1000L;
  request->stall_limit_seconds = seconds;
  request->time_limit_ms = static_cast<long>(std::max(0, options.total_limit_seconds)) * 1000L;
  request->low_speed_bytes = std::max(1L, options.low_speed_bytes_per_second);
  request->cancel = options.cancel;
  request->max_body_bytes = options.max_body_bytes;
  request->want_headers = options.returned_cookies != nullptr;
  return true;
}

TransferResult ComHttpClientResult(std::string_view url, const ComHttpOptions& options) {
  CurlRequest request;
  if (!ComHttpTransferRequest(url, options, &request)) {
    return TransferResult::Failure(kUnsupportedMethodText);
  }
  std::string headers;
  TransferResult result = PerformTransfer(request, &headers);
  if (result.ok() && options.returned_cookies != nullptr) {
    AppendSetCookies(headers, options.returned_cookies);
  }
  return result;
}

// A successful response with an empty body looks like a failure here; ComHttpClientResult tells
// them apart.
std::string ComHttpClient(std::string_view url, const ComHttpOptions& options) {
  return ComHttpClientResult(url, options).body;
}

}  // namespace corvane
