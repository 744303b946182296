#pragma once

// ComHttpClient is the system's second download call, used for the credential request at start-up
// and for the pictures inside item descriptions. It sends its own fixed header set and limits
// each phase of the exchange (connecting, and any stall while sending or receiving); a caller may
// add a limit on the whole request and a low-speed limit. Runs on the calling thread over that
// thread's connection handle; safe from any number of threads at once.

#include <cstddef>
#include <string>
#include <string_view>

#include "net/timed_request.h"
#include "net/transfer_result.h"

namespace corvane {

class CancelToken;
struct CurlRequest;

// The optional arguments, in the order of the call's argument list; an empty text counts as not
// given.
struct ComHttpOptions {
  std::string method;                       // empty = "GET"
  std::string post_data;                    // sent as the request body
  std::string cookies;                      // sent as the "Cookie" header when given
  std::string* returned_cookies = nullptr;  // when given: cookies the server set are appended
  std::string proxy;                        // host:port
  int timeout_seconds = 15;                 // per phase; 0 means 15
  std::string proxy_user_name;
  std::string proxy_password;
  std::string referrer;  // empty = the url

  // Beyond the call's own arguments:
  const CancelToken* cancel = nullptr;
  size_t max_body_bytes = kMaxPictureBytes;
  int total_limit_seconds = 0;  // the whole request; 0 = only the phase limits
  // A transfer slower than this many bytes a second for the phase limit fails; 0 = only a stall.
  long low_speed_bytes_per_second = 0;
};

// The response status and body, or, when nothing usable was received (a failed connection, a
// phase time-out, an HTTP error status, a cut-short or oversized body, cancellation, a method
// other than GET and POST), an empty body and the reason. Cookies are appended only when the
// result is ok().
TransferResult ComHttpClientResult(std::string_view url, const ComHttpOptions& options = {});

// The body of ComHttpClientResult: empty bytes on every failure.
std::string ComHttpClient(std::string_view url, const ComHttpOptions& options = {});

// The libcurl request the call makes (internal to src/net); false for a method other than GET
// and POST.
bool ComHttpTransferRequest(std::string_view url, const ComHttpOptions& options,
                            CurlRequest* request);

}  // namespace corvane
