#pragma once

// TimedRequest is the system's HTTP download call with a time limit: pages, item-detail answers
// and main and property pictures all come through it. It runs on the calling thread over that
// thread's own connection handle, so a worker's requests to one host reuse one connection. Safe
// from any number of threads at once.

#include <cstddef>
#include <string>
#include <string_view>

#include "net/transfer_result.h"

namespace corvane {

class CancelToken;

// Response bodies larger than these are failed downloads.
inline constexpr size_t kMaxPageBytes = size_t{32} << 20;
inline constexpr size_t kMaxPictureBytes = size_t{64} << 20;

// The optional arguments of a request, in the order of the call's argument list. Every field has
// the call's default; out arguments are written only when the request succeeds.
struct TimedRequestOptions {
  std::string method;                       // "GET", "POST" or empty (= GET)
  std::string post_data;                    // the body of a POST
  std::string cookies;                      // sent as "Cookie: name=value; name2=value2"
  std::string* returned_cookies = nullptr;  // when given: the cookies the server set
  std::string proxy;                        // host:port; blank = direct
  int time_limit_seconds = 90;              // 0 means 90
  bool process_messages = false;            // kept for callers; no wait here blocks a window
  std::string headers;                      // extra header lines, each ending in "\r\n"
  std::string user_name;                    // blank = none
  std::string password;                     // blank = none
  std::string* returned_headers = nullptr;  // when given: the raw response headers
  bool cookie_jar = false;                  // keep received cookies in the process's store

  // Beyond the call's own arguments:
  const CancelToken* cancel = nullptr;    // a cancelled token ends the request at once
  size_t max_body_bytes = kMaxPageBytes;  // a longer body is a failed download
  bool reuse_connection = true;           // false: a fresh connection, closed afterwards
  // A transfer slower than this many bytes a second for low_speed_seconds fails; 0 = no check.
  long low_speed_bytes_per_second = 0;
  int low_speed_seconds = 15;
};

// The response status and body, or, when the request failed, timed out, was cancelled, the server
// answered with an HTTP error status, or the body was cut short or exceeded the cap, an empty
// body and the reason. The out arguments are written only when the result is ok().
TransferResult TimedRequestResult(std::string_view url, const TimedRequestOptions& options = {});

// The body of TimedRequestResult: empty bytes on every failure.
std::string TimedRequest(std::string_view url, const TimedRequestOptions& options = {});

}  // namespace corvane
