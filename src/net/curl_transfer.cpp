#include "net/curl_transfer.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/ascii_text.h"
#include "base/mutex.h"
#include "net/cancel_token.h"
#include "net/socket_errors.h"

namespace corvane {
namespace {

bool GlobalInit() {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] { ok = curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK; });
  return ok;
}

// The process-wide cookie store. It is never freed: threads that outlive main() may still be
// detaching their handles from it at exit.
struct CookieShare {
  CURLSH* share = nullptr;
  std::mutex locks[CURL_LOCK_DATA_LAST];
};

void LockShare(CURL*, curl_lock_data data, curl_lock_access, void* user) {
  if (data >= 0 && data < CURL_LOCK_DATA_LAST) static_cast<CookieShare*>(user)->locks[data].lock();
}

void UnlockShare(CURL*, curl_lock_data data, void* user) {
  if (data >= 0 && data < CURL_LOCK_DATA_LAST) {
    static_cast<CookieShare*>(user)->locks[data].unlock();
  }
}

CURLSH* SharedCookies() {
  static CookieShare* const store = [] {
    auto* s = new CookieShare;
    if (!GlobalInit()) return s;
    s->share = curl_share_init();
    if (s->share == nullptr) return s;
    if (curl_share_setopt(s->share, CURLSHOPT_LOCKFUNC, LockShare) != CURLSHE_OK ||
        curl_share_setopt(s->share, CURLSHOPT_UNLOCKFUNC, UnlockShare) != CURLSHE_OK ||
        curl_share_setopt(s->share, CURLSHOPT_USERDATA, s) != CURLSHE_OK ||
        curl_share_setopt(s->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE) != CURLSHE_OK) {
      curl_share_cleanup(s->share);
      s->share = nullptr;
    }
    return s;
  }();
  return store->share;
}

// Idle easy handles, lent to one transfer at a time. A handle keeps its connection cache between
// transfers (curl_easy_reset clears only the options), and the most recently returned handle is
// lent first, so a thread making one request after another reuses its connection to the host.
// Handles are lent and taken back, never tied to a thread: freeing a handle as its thread ends
// is unsafe on Windows, where a thread_local object's destructor may read storage mingw-w64 has
// already freed, and a thread-specific key's destructor runs under the system loader lock for
// threads Qt starts, where curl_easy_cleanup can wait for its resolver thread forever.
class HandlePool {
 public:
  CURL* Take() {
    {
      MutexLock lock(&mutex_);
      if (!idle_.empty()) {
        CURL* handle = idle_.back();
        idle_.pop_back();
        return handle;
      }
    }
    return GlobalInit() ? curl_easy_init() : nullptr;
  }

  void Give(CURL* handle) {
    {
      MutexLock lock(&mutex_);
      if (idle_.size() < kMaxIdle) {
        idle_.push_back(handle);
        return;
      }
    }
    curl_easy_cleanup(handle);
  }

 private:
  // More idle handles than transfers that ever run at once would only hold connections open.
  static constexpr size_t kMaxIdle = 64;
  Mutex mutex_;
  std::vector<CURL*> idle_ GUARDED_BY(mutex_);
};

// Never freed: threads that outlive main() may still be giving handles back at exit.
HandlePool& Handles() {
  static HandlePool* const pool = new HandlePool;
  return *pool;
}

// One handle on loan for the lifetime of the object.
class LentHandle {
 public:
  LentHandle() : handle_(Handles().Take()) {}
  ~LentHandle() {
    if (handle_ != nullptr) Handles().Give(handle_);
  }
  LentHandle(const LentHandle&) = delete;
  LentHandle& operator=(const LentHandle&) = delete;

  CURL* get() const { return handle_; }

 private:
  CURL* handle_;
};

std::string WithoutSpaces(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c != ' ') out.push_back(c);
  }
  return out;
}

// A header line may not break the request: line breaks inside it become spaces.
std::string OneLine(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return out;
}

bool IsHeader(std::string_view line, std::string_view name) {
  return line.size() > name.size() && line[name.size()] == ':' &&
         StartsWithIgnoringAsciiCase(line, name);
}

std::string EncodeSpaces(std::string_view url) {
  std::string out;
  out.reserve(url.size());
  for (char c : url) {
    if (c == ' ') {
      out += "%20";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

struct TransferState {
  const CurlRequest* request = nullptr;
  std::string body;
  std::string headers;
  bool body_too_long = false;
  bool headers_too_long = false;
  bool cancelled = false;
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* state = static_cast<TransferState*>(user);
  const size_t n = size * count;
  PictureDownload* stream = state->request->stream;
  const size_t received = stream != nullptr ? stream->size : state->body.size();
  if (n > state->request->max_body_bytes - received) {
    state->body_too_long = true;
    return 0;  // fails the transfer with CURLE_WRITE_ERROR
  }
  if (stream != nullptr) {
    stream->Append(std::string_view(data, n));
  } else {
    state->body.append(data, n);
  }
  return n;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* state = static_cast<TransferState*>(user);
  const size_t n = size * count;
  if (!state->request->want_headers) return n;
  std::string_view line(data, n);
  // Every response of the exchange (a redirect, an interim "100 Continue", a proxy's CONNECT
  // answer) starts with its status line; only the last response's headers are kept.
  if (line.substr(0, 5) == "HTTP/") {
    state->headers.clear();
    state->headers_too_long = false;
  }
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  // Headers beyond the cap are not kept: the header text (and the cookies read from it) stays
  // blank, the body still arrives.
  if (state->headers_too_long ||
      state->headers.size() + line.size() + 2 > kMaxResponseHeaderBytes) {
    state->headers_too_long = true;
    state->headers.clear();
    return n;
  }
  state->headers.append(line);
  state->headers += "\r\n";
  return n;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* state = static_cast<TransferState*>(user);
  if (state->request->cancel != nullptr && state->request->cancel->cancelled()) {
    state->cancelled = true;
    return 1;  // aborts the transfer at once
  }
  return 0;
}

template <typename T>
bool Set(CURL* curl, CURLoption option, T value) {
  return curl_easy_setopt(curl, option, value) == CURLE_OK;
}

// A length in the words of a failure: whole mebibytes as "MB", anything else in bytes.
std::string SizeText(size_t bytes) {
  constexpr size_t kMiB = size_t{1} << 20;
  if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + "MB";
  return std::to_string(bytes) + "字节";
}

std::string DurationText(long milliseconds) {
  if (milliseconds % 1000 == 0) return std::to_string(milliseconds / 1000) + "秒";
  return std::to_string(milliseconds) + "毫秒";
}

// Why the transfer failed, in words a seller can act on. Only the kind of failure is named:
// libcurl's own error buffer quotes hosts and ports, and an address may carry a signed query,
// so neither goes into the text.
std::string FailureText(CURLcode code, long os_errno, bool connected, const CurlRequest& request) {
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      if (!connected) return "连接超时";
      if (request.time_limit_ms > 0 && request.low_speed_bytes > 1) {
        return "超时：" + DurationText(request.time_limit_ms) + "内没有下载完，或" +
               DurationText(request.stall_limit_seconds * 1000L) + "内每秒不足" +
               std::to_string(request.low_speed_bytes) + "字节";
      }
      if (request.time_limit_ms > 0) {
        return "超时：" + DurationText(request.time_limit_ms) + "内没有下载完";
      }
      if (request.low_speed_bytes > 1) {
        return "太慢：" + DurationText(request.stall_limit_seconds * 1000L) + "内每秒不足" +
               std::to_string(request.low_speed_bytes) + "字节";
      }
      return "超时：" + DurationText(request.stall_limit_seconds * 1000L) + "没有收到数据";
    case CURLE_COULDNT_CONNECT:
      switch (ClassifySocketError(os_errno)) {
        case SocketError::kRefused:
          return "连接被拒绝";
        case SocketError::kTimedOut:
          return "连接超时";
        case SocketError::kUnreachable:
          return "网络不通";
        default:
          return "无法连接服务器";
      }
    case CURLE_COULDNT_RESOLVE_HOST:
      return "找不到服务器（域名无法解析）";
    case CURLE_COULDNT_RESOLVE_PROXY:
      return "找不到代理服务器";
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
      return ClassifySocketError(os_errno) == SocketError::kReset ? "连接被重置" : "连接中断";
    case CURLE_GOT_NOTHING:
      return "服务器没有回应就断开了连接";
    case CURLE_PARTIAL_FILE:
      return "连接中断，数据不完整";
    case CURLE_TOO_MANY_REDIRECTS:
      return "重定向次数过多";
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
      return "安全连接失败：服务器证书不可信";
    case CURLE_SSL_CONNECT_ERROR:
      return "安全连接失败";
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
      return "地址无效";
    case CURLE_OUT_OF_MEMORY:
      return "内存不足";
    default:
      return std::string("网络错误：") + curl_easy_strerror(code);
  }
}

}  // namespace

bool TransferHandleAvailable() { return LentHandle().get() != nullptr; }

struct CurlTransfer::State {
  TransferState transfer;
  std::string url;
  std::string proxy;
  std::string cookies;
  curl_slist* headers = nullptr;
  CURLSH* share = nullptr;
  bool setup_ok = true;
};

CurlTransfer::CurlTransfer(CURL* curl, const CurlRequest& request)
    : curl_(curl), request_(request), state_(new State) {
  State& s = *state_;
  s.transfer.request = &request;
  s.url = EncodeSpaces(request.url);

  auto add_header = [&](const std::string& line) {
    curl_slist* grown = curl_slist_append(s.headers, line.c_str());
    if (grown == nullptr) {
      s.setup_ok = false;
    } else {
      s.headers = grown;
    }
  };
  bool has_expect = false;
  for (const std::string& line : request.header_lines) {
    // libcurl counts the body itself; a caller's count could only be wrong.
    if (IsHeader(line, "Content-Length")) continue;
    if (IsHeader(line, "Expect")) has_expect = true;
    add_header(OneLine(line));
  }
  // libcurl would hold back a large POST body for a "100 Continue" that old servers never send.
  if (request.post && !has_expect) add_header("Expect:");

  const bool with_cookies = !IsBlankText(request.cookies, kBlanksAndLineBreaks);
  s.share = request.cookie_jar ? SharedCookies() : nullptr;
  if (with_cookies && s.share == nullptr) {
    add_header("Cookie: " + OneLine(TrimBlanks(request.cookies, kBlanksAndLineBreaks)));
  }

  const std::string proxy_host = WithoutSpaces(request.proxy);
  if (!proxy_host.empty()) {
    s.proxy = proxy_host.find("://") == std::string::npos ? "http://" + proxy_host : proxy_host;
  }

  TransferState* state = &s.transfer;
  bool ok = s.setup_ok;
  ok = ok && Set(curl, CURLOPT_URL, s.url.c_str()) && Set(curl, CURLOPT_DEFAULT_PROTOCOL, "http") &&
       Set(curl, CURLOPT_PROTOCOLS_STR, "http,https") &&
       Set(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") &&
       Set(curl, CURLOPT_FOLLOWLOCATION, 1L) && Set(curl, CURLOPT_MAXREDIRS, 10L) &&
       Set(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)) &&
       Set(curl, CURLOPT_NOSIGNAL, 1L) && Set(curl, CURLOPT_USERAGENT, kUserAgent) &&
       Set(curl, CURLOPT_HTTPHEADER, s.headers) && Set(curl, CURLOPT_WRITEFUNCTION, OnBody) &&
       Set(curl, CURLOPT_WRITEDATA, state) && Set(curl, CURLOPT_HEADERFUNCTION, OnHeader) &&
       Set(curl, CURLOPT_HEADERDATA, state) && Set(curl, CURLOPT_NOPROGRESS, 0L) &&
       Set(curl, CURLOPT_XFERINFOFUNCTION, OnProgress) && Set(curl, CURLOPT_XFERINFODATA, state) &&
       Set(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.max_body_bytes)) &&
       // An empty proxy also overrides http_proxy and friends from the environment.
       Set(curl, CURLOPT_PROXY, s.proxy.c_str()) && Set(curl, CURLOPT_NOPROXY, "");
  // As the curl tool does, CURL_CA_BUNDLE names the certificate authorities that HTTPS trusts
  // instead of the system's; read at every request, so a test can set it in its own process.
  if (const char* bundle = std::getenv("CURL_CA_BUNDLE"); bundle != nullptr && *bundle != '\0') {
    ok = ok && Set(curl, CURLOPT_CAINFO, bundle);
  }
  // The share carries only the cookie store; without the jar flag the handle has no cookie
  // engine at all, and with it the given cookies join the stored ones in one header.
  ok = ok && Set(curl, CURLOPT_SHARE, s.share);
  if (s.share != nullptr) {
    ok = ok && Set(curl, CURLOPT_COOKIEFILE, "");
    if (with_cookies) {
      s.cookies = OneLine(TrimBlanks(request.cookies, kBlanksAndLineBreaks));
      ok = ok && Set(curl, CURLOPT_COOKIE, s.cookies.c_str());
    }
  }
  if (request.post) {
    ok =
        ok && Set(curl, CURLOPT_POST, 1L) &&
        Set(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.post_data.size())) &&
        Set(curl, CURLOPT_POSTFIELDS, request.post_data.data());
  }
  if (!IsBlankText(request.proxy_user_name, kBlanksAndLineBreaks)) {
    ok = ok && Set(curl, CURLOPT_PROXYUSERNAME, request.proxy_user_name.c_str()) &&
         Set(curl, CURLOPT_PROXYPASSWORD, request.proxy_password.c_str());
  }
  if (!IsBlankText(request.user_name, kBlanksAndLineBreaks)) {
    ok = ok && Set(curl, CURLOPT_USERNAME, request.user_name.c_str());
  }
  if (!IsBlankText(request.password, kBlanksAndLineBreaks)) {
    ok = ok && Set(curl, CURLOPT_PASSWORD, request.password.c_str());
  }
  if (request.time_limit_ms > 0) {
    ok = ok && Set(curl, CURLOPT_TIMEOUT_MS, request.time_limit_ms);
  }
  if (request.connect_limit_ms > 0) {
    ok = ok && Set(curl, CURLOPT_CONNECTTIMEOUT_MS, request.connect_limit_ms);
  }
  if (request.stall_limit_seconds > 0) {
    ok = ok && Set(curl, CURLOPT_LOW_SPEED_LIMIT, std::max(1L, request.low_speed_bytes)) &&
         Set(curl, CURLOPT_LOW_SPEED_TIME, request.stall_limit_seconds);
  }
  if (!request.reuse_connection) {
    ok = ok && Set(curl, CURLOPT_FRESH_CONNECT, 1L) && Set(curl, CURLOPT_FORBID_REUSE, 1L);
  }
  s.setup_ok = ok;
}

CurlTransfer::~CurlTransfer() {
  curl_slist_free_all(state_->headers);
  delete state_;
}

bool CurlTransfer::ready() const { return state_->setup_ok; }

TransferResult CurlTransfer::Conclude(int code_value, std::string* headers_out) {
  State& s = *state_;
  const auto code = static_cast<CURLcode>(code_value);
  long status = 0;
  long os_errno = 0;
  curl_off_t connect_time = 0;
  if (s.setup_ok) {
    curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_getinfo(curl_, CURLINFO_OS_ERRNO, &os_errno);
    curl_easy_getinfo(curl_, CURLINFO_CONNECT_TIME_T, &connect_time);
  }
  // Nothing of this transfer may outlive it in the handle: the buffers, the header list and the
  // callbacks' state all belong to this object. Reset keeps the connection cache. It would
  // also drop the cookie-file list without freeing it, so that list is emptied first (the
  // stored cookies stay in the share).
  if (s.share != nullptr) curl_easy_setopt(curl_, CURLOPT_COOKIEFILE, nullptr);
  curl_easy_reset(curl_);

  const TransferState& state = s.transfer;
  if (!s.setup_ok) return TransferResult::Failure(kNoTransferText);
  if (state.cancelled) return TransferResult::Failure(kCancelledText, status);
  if (state.body_too_long || code == CURLE_FILESIZE_EXCEEDED) {
    return TransferResult::Failure("数据过大：超过" + SizeText(request_.max_body_bytes), status);
  }
  if (code != CURLE_OK) {
    return TransferResult::Failure(FailureText(code, os_errno, connect_time > 0, request_), status);
  }
  if (status < 100 || status >= 400) {
    return TransferResult::Failure("HTTP " + std::to_string(status), status);
  }
  if (headers_out != nullptr && request_.want_headers) *headers_out = std::move(s.transfer.headers);
  return TransferResult::Success(std::move(s.transfer.body), status);
}

TransferResult PerformTransfer(const CurlRequest& request, std::string* headers_out) {
  const LentHandle lent;
  CURL* curl = lent.get();
  if (curl == nullptr) return TransferResult::Failure(kNoTransferText);
  if (request.cancel != nullptr && request.cancel->cancelled()) {
    return TransferResult::Failure(kCancelledText);
  }
  curl_easy_reset(curl);
  CurlTransfer transfer(curl, request);
  const CURLcode code = transfer.ready() ? curl_easy_perform(curl) : CURLE_FAILED_INIT;
  return transfer.Conclude(code, headers_out);
}

}  // namespace corvane
