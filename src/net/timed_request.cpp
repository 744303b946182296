/*
 * Runs one HTTP request by copying the caller's options into an HttpExchange, passing that to
 * HttpRequestEngine and moving the outcome back out. TimedRequestResult does this work.
 * TimedRequest keeps only its body, so its callers cannot tell a failure from a success with an
 * empty body.
 */
#include "net/timed_request.h"

#include <utility>

#include "net/http_exchange.h"
#include "net/http_request_engine.h"

namespace corvane {
namespace {

constexpr int kDefaultTimeLimitSeconds = 90;

}  // namespace

TransferResult TimedRequestResult(std::string_view url, const TimedRequestOptions& options) {
  HttpExchange exchange;
  exchange.url = std::string(url);
  exchange.method = options.method;
  exchange.post_data = options.post_data;
  exchange.cookies = options.cookies;
  exchange.want_cookies = options.returned_cookies != nullptr;
  exchange.proxy = options.proxy;
  exchange.headers = options.headers;
  exchange.user_name = options.user_name;
  exchange.password = options.password;
  exchange.want_headers = options.returned_headers != nullptr;
  exchange.cookie_jar = options.cookie_jar;

  // Zero and negative limits both fall back to the default: 90 s becomes 90000 ms below.
  const int seconds =
      options.time_limit_seconds > 0 ? options.time_limit_seconds : kDefaultTimeLimitSeconds;
  exchange.time_limit_ms = static_cast<long>(seconds) * 1000L;
  // Both values must be positive; otherwise the exchange keeps its own initial low-speed values.
  if (options.low_speed_bytes_per_second > 0 && options.low_speed_seconds > 0) {
    exchange.low_speed_bytes = options.low_speed_bytes_per_second;
    exchange.low_speed_seconds = options.low_speed_seconds;
  }
  exchange.cancel = options.cancel;
  exchange.max_body_bytes = options.max_body_bytes;
  exchange.reuse_connection = options.reuse_connection;

  HttpRequestEngine(exchange);
  if (exchange.state != ExchangeState::kComplete || !exchange.result.ok()) {
    // Drops whatever part of the body had arrived; returning here also leaves the caller's out
    // strings untouched.
    exchange.result.body.clear();
    return std::move(exchange.result);
  }
  if (options.returned_headers != nullptr) {
    *options.returned_headers = std::move(exchange.response_headers);
  }
  if (options.returned_cookies != nullptr) {
    *options.returned_cookies = std::move(exchange.response_cookies);
  }
  return std::move(exchange.result);
}

std::string TimedRequest(std::string_view url, const TimedRequestOptions& options) {
  return TimedRequestResult(url, options).body;
}

}  // namespace corvane
