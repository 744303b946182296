#pragma once

// The command line of the corvane-sandbox executable and the [SERVICE] section that points
// Corvane at a sandbox. Plain functions; safe from any thread.

#include <string>
#include <string_view>
#include <vector>

#include "sandbox/sandbox_options.h"

namespace corvane::sandbox {

struct SandboxCommandLine {
  SandboxOptions options;
  bool print_config = false;  // print the [SERVICE] section and exit
  bool help = false;
  std::string config_out;  // write the [SERVICE] section here once listening ("" = do not)
};

// Parses the arguments after the program name. Flags take their value as the next argument or
// after "=" (--port=0). --limited-keys accepts app keys and "#N" for the N-th credential of the
// chosen seed and count. False, with *error set when given, for an unknown flag, a missing value
// or a value out of range; `out` is then unspecified.
bool ParseSandboxFlags(const std::vector<std::string>& args, SandboxCommandLine& out,
                       std::string* error = nullptr);

// The --help text.
std::string SandboxUsage();

// The [SERVICE] section for a sandbox on the port: gateway_host, proxy_host, credential_base,
// item_host, mall_host and credential_key, then help_url, news_url, link_url and
// failure_help_url; one "key=value" line each, every line ending in "\n".
std::string ServiceSection(int port, std::string_view credential_key);

}  // namespace corvane::sandbox
