#pragma once

// HttpExchange is the record of one HTTP exchange: the request goes in, the response and the
// completion state come out. The caller that creates it owns it and hands it to
// HttpRequestEngine on the same thread; nothing else touches it during the exchange.

#include <cstddef>
#include <string>

#include "net/timed_request.h"
#include "net/transfer_result.h"

namespace corvane {

class CancelToken;

// requested -> connected -> complete; only HttpRequestEngine advances the state.
enum class ExchangeState {
  kRequested,  // filled in by the caller, not yet started
  kConnected,  // the transfer was set up; an exchange that stays here sent nothing usable
  kComplete,   // the transfer ended; see `result`
};

struct HttpExchange {
  // The request.
  std::string url;            // absolute "http://" or "https://" address
  std::string method;         // "GET", "POST" or empty (= GET); anything else fails
  std::string post_data;      // the body of a POST
  std::string cookies;        // sent as "Cookie: name=value; name2=value2"; blank = none
  bool want_cookies = false;  // collect the cookies the server sets into response_cookies
  std::string proxy;          // host:port; blank (only spaces) = direct connection
  std::string headers;        // extra header lines, each ending in "\r\n"
  std::string user_name;      // server credentials; blank = none
  std::string password;       // blank = none
  bool want_headers = false;  // return the raw response headers in response_headers
  bool cookie_jar = false;    // keep received cookies in the process-wide store and send them back

  // Limits and controls of the transfer.
  long time_limit_ms = 0;  // whole exchange; 0 = no limit
  // Slower than low_speed_bytes a second for low_speed_seconds fails; 0 seconds = no check.
  long low_speed_bytes = 1;
  long low_speed_seconds = 0;
  const CancelToken* cancel = nullptr;    // a cancelled token ends the exchange at once
  size_t max_body_bytes = kMaxPageBytes;  // a longer body fails the exchange
  bool reuse_connection = true;           // false: a fresh connection, closed afterwards

  // State and response.
  ExchangeState state = ExchangeState::kRequested;
  // Status, body and, when the exchange failed, why. ok() only when the exchange is complete,
  // had no transport error, a final status below 400 and a body within the cap; the body is
  // empty otherwise.
  TransferResult result = TransferResult::Failure("未完成");
  std::string response_headers;  // status line and header lines of the final response, each
                                 // ending in "\r\n", then "\r\n"; only with want_headers
  std::string response_cookies;  // "name=value; name2=value2"; only with want_cookies
};

}  // namespace corvane
