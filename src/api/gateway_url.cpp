#include "api/gateway_url.h"

#include <algorithm>
#include <cstdio>

#include "base/ascii_text.h"
#include "text/md5_text.h"

namespace corvane {
namespace {

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

std::string TwoDigits(int n) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d", n);
  return buffer;
}

// The clock's local time as "YYYY-MM-DD hh:mm:ss".
std::string GatewayTimestamp(const Clock& clock) {
  const LocalTime t = clock.Now();
  return std::to_string(t.year) + "-" + TwoDigits(t.month) + "-" + TwoDigits(t.day) + " " +
         TwoDigits(t.hour) + ":" + TwoDigits(t.minute) + ":" + TwoDigits(t.second);
}

std::string SignParams(const std::vector<ParamPair>& sorted_pairs, std::string_view app_secret) {
  std::string sign_text(app_secret);
  for (const ParamPair& pair : sorted_pairs) {
    sign_text += pair.name;
    sign_text += pair.value;
  }
  sign_text += app_secret;
  return AsciiUpperCopy(Md5Text(sign_text));
}

}  // namespace

std::string PercentEncode(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 3);
  for (char ch : text) {
    // Unsigned, so that the shift below gives 0 to 15 for bytes above 0x7F as well: 0xE5 splits
    // into 14 and 5 and becomes "%E5".
    const auto c = static_cast<unsigned char>(ch);
    if (IsUnreserved(c)) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(HexDigit(c >> 4, /*capitals=*/true));
      out.push_back(HexDigit(c & 0x0F, /*capitals=*/true));
    }
  }
  return out;
}

std::string BuildGatewayUrl(std::string_view gateway_host, std::string_view app_key,
                            std::string_view app_secret, std::string_view session_key,
                            std::string_view format, std::string_view sign_method,
                            std::string_view method, const std::vector<ParamPair>& params,
                            const Clock& clock) {
  if (app_key.empty() || app_secret.empty()) return "";

  // Names are not made unique: if the caller passes one of the system names, both pairs stay, and
  // the stable sort keeps the caller's first.
  std::vector<ParamPair> pairs = params;
  pairs.push_back({"app_key", std::string(app_key)});
  pairs.push_back({"format", format.empty() ? "xml" : std::string(format)});
  pairs.push_back({"sign_method", sign_method.empty() ? "md5" : std::string(sign_method)});
  pairs.push_back({"v", "2.0"});
  pairs.push_back({"method", std::string(method)});
  pairs.push_back({"session", std::string(session_key)});
  pairs.push_back({"timestamp", GatewayTimestamp(clock)});

  // std::string compares through char_traits<char>, which orders bytes as unsigned values.
  std::stable_sort(pairs.begin(), pairs.end(),
                   [](const ParamPair& a, const ParamPair& b) { return a.name < b.name; });
  // Removing pairs keeps the others in sorted order, and doing it here means a dropped pair is
  // neither signed nor sent.
  std::erase_if(pairs, [](const ParamPair& p) { return p.name.empty() || p.value.empty(); });

  // The gateway checks the signature over the decoded values, so it is computed before encoding.
  const std::string signature = SignParams(pairs, app_secret);
  std::string url = "http://" + std::string(gateway_host) + "/router/rest?";
  for (const ParamPair& pair : pairs) {
    url += PercentEncode(pair.name);
    url += '=';
    url += PercentEncode(pair.value);
    url += '&';
  }
  // The signature goes last and is not part of its own input. It consists of hexadecimal digits,
  // so it needs no encoding.
  url += "sign=";
  url += signature;
  return url;
}

}  // namespace corvane
