#pragma once

// The libcurl layer under the system's HTTP calls: a pool of easy handles, each lent to one
// transfer at a time and kept with its connections afterwards (so a thread's requests to one
// host reuse one connection), one process-wide cookie store, and a single blocking transfer with
// limits, cancellation and a body cap. Internal to src/net; every function may be called from
// any thread.

#include <cstddef>
#include <string>
#include <vector>

#include "net/picture_download.h"
#include "net/transfer_result.h"

typedef void CURL;

namespace corvane {

class CancelToken;

// The agent text every request of the system carries.
inline constexpr char kUserAgent[] = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";

// The failures that happen before anything is sent.
inline constexpr char kNoTransferText[] = "无法发起网络请求";
inline constexpr char kCancelledText[] = "已取消";
inline constexpr char kUnsupportedMethodText[] = "不支持的请求方法";

// Raw response headers longer than this are not kept: the header text stays blank.
inline constexpr size_t kMaxResponseHeaderBytes = size_t{256} << 10;

struct CurlRequest {
  std::string url;                        // a raw space is sent as "%20"
  bool post = false;                      // false: GET
  std::string post_data;                  // the body of a POST (Content-Length always sent)
  std::vector<std::string> header_lines;  // "Name: value" or "Name:" (suppresses libcurl's own),
                                          // sent in this order; Content-Length lines are dropped
  std::string cookies;                    // blank = none; otherwise one "Cookie" header
  bool cookie_jar = false;                // use (and add to) the process-wide cookie store
  std::string proxy;                      // host:port; blank = direct, whatever the environment
  std::string proxy_user_name;            // blank = none
  std::string proxy_password;
  std::string user_name;  // server credentials; blank = none
  std::string password;
  long time_limit_ms = 0;        // whole transfer; 0 = none
  long connect_limit_ms = 0;     // resolving and connecting; 0 = libcurl's default
  long stall_limit_seconds = 0;  // no byte moving for this long fails; 0 = no check
  // With stall_limit_seconds: a transfer slower than this many bytes a second for that long
  // fails too (1 = only a stall fails).
  long low_speed_bytes = 1;
  const CancelToken* cancel = nullptr;
  size_t max_body_bytes = 0;  // a longer body fails the transfer
  bool reuse_connection = true;
  bool want_headers = false;  // collect the raw headers of the final response
  // When given, the body is streamed here instead of being kept in the result (whose body then
  // stays empty); max_body_bytes still caps it.
  PictureDownload* stream = nullptr;
};

// True when a transfer handle can be had (libcurl initialised and a handle created). False
// means no request can be made.
bool TransferHandleAvailable();

// Performs the request on a handle lent from the pool and blocks until it ends. Never throws;
// every failure is reported in the result's error text, which names the kind of failure and
// never the address. With want_headers and a successful transfer, *headers (when given)
// receives the status line and header lines of the final response, each ending in "\r\n",
// then "\r\n".
TransferResult PerformTransfer(const CurlRequest& request, std::string* headers = nullptr);

// One transfer on a handle the caller owns (a handle of a multi transfer, say): the constructor
// sets the request's options on the handle, Conclude turns libcurl's outcome into the result and
// leaves the handle reset. The request must outlive the object; one thread at a time.
class CurlTransfer {
 public:
  CurlTransfer(CURL* curl, const CurlRequest& request);
  ~CurlTransfer();
  CurlTransfer(const CurlTransfer&) = delete;
  CurlTransfer& operator=(const CurlTransfer&) = delete;

  // False when the options could not be set: the handle must not be performed.
  bool ready() const;
  // The result for libcurl's code; *headers as for PerformTransfer. Call once, after the
  // transfer ended (or, with ready() false, instead of it).
  TransferResult Conclude(int code, std::string* headers = nullptr);

 private:
  struct State;
  CURL* curl_;
  const CurlRequest& request_;
  State* state_;
};

}  // namespace corvane
