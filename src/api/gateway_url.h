#pragma once

// Builds the signed GET address of an open-platform gateway call: the caller's parameters plus
// the system parameters, sorted, signed with the application secret and percent-encoded onto the
// gateway's "/router/rest?" address. Stateless functions; safe from any thread.

#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"

namespace corvane {

// One name/value pair of a request. Both texts are UTF-8.
struct ParamPair {
  std::string name;
  std::string value;
};

// The RFC 3986 form of the text's UTF-8 bytes: A-Z a-z 0-9 - . _ ~ stay as they are, every other
// byte becomes "%" and two upper-case hexadecimal digits (a space is "%20").
std::string PercentEncode(std::string_view text);

// The complete signed URL "http://" + gateway_host + "/router/rest?" + query for a call of
// `method` with `params` (left unchanged). An empty format means "xml", an empty sign method
// "md5"; the signature is MD5 whatever the sign method says. Pairs are sorted by name byte by
// byte and pairs with an empty name or value (such as an empty session key) are dropped. Returns
// "" when the app key or the app secret is empty. The signature is the MD5 digest of the GBK bytes
// of the secret, every remaining name directly followed by its plain value, and the secret again,
// as 32 upper-case hexadecimal digits; the timestamp is the clock's local time as
// "YYYY-MM-DD hh:mm:ss".
std::string BuildGatewayUrl(std::string_view gateway_host, std::string_view app_key,
                            std::string_view app_secret, std::string_view session_key,
                            std::string_view format, std::string_view sign_method,
                            std::string_view method, const std::vector<ParamPair>& params,
                            const Clock& clock);

}  // namespace corvane
