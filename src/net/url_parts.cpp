#include "net/url_parts.h"

#include <cstddef>

#include "base/ascii_text.h"

namespace corvane {
namespace {

constexpr std::string_view kHttp = "http://";
constexpr std::string_view kHttps = "https://";

struct HostSpan {
  size_t begin;  // where the host starts in the address
  size_t end;    // the first "/" after begin, or the address's size
  bool https;
};

// Where the host with its port lies. "https://" at the very start is its own scheme; otherwise
// the host follows the first "http://", wherever it stands, or starts the address.
HostSpan FindHost(std::string_view url) {
  HostSpan span{0, 0, false};
  if (StartsWithIgnoringAsciiCase(url, kHttps)) {
    span.begin = kHttps.size();
    span.https = true;
  } else if (const size_t at = url.find(kHttp); at != std::string_view::npos) {
    span.begin = at + kHttp.size();
  }
  const size_t slash = url.find('/', span.begin);
  span.end = slash == std::string_view::npos ? url.size() : slash;
  return span;
}

}  // namespace

std::string UrlHost(std::string_view url, bool keep_port) {
  const HostSpan span = FindHost(url);
  std::string_view host = url.substr(span.begin, span.end - span.begin);
  if (!keep_port) host = host.substr(0, host.find(':'));
  return AsciiLowerCopy(host);
}

std::string UrlObject(std::string_view url) {
  const HostSpan span = FindHost(url);
  if (span.end == url.size()) return "/";
  return std::string(url.substr(span.end));
}

int UrlPort(std::string_view url) {
  const HostSpan span = FindHost(url);
  const std::string_view host = url.substr(span.begin, span.end - span.begin);
  const size_t colon = host.find(':');
  if (colon == std::string_view::npos) return span.https ? 443 : 80;
  int port = 0;
  for (size_t i = colon + 1; i < host.size() && host[i] >= '0' && host[i] <= '9'; ++i) {
    port = port * 10 + (host[i] - '0');
    if (port > 65535) return 0;
  }
  return port;
}

}  // namespace corvane
