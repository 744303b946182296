#include "sandbox/sandbox_flags.h"

#include <charconv>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>

#include "sandbox/credential_service.h"
#include "sandbox/sandbox.h"

namespace corvane::sandbox {
namespace {

// `value` is written only on success, so a refused text leaves the earlier setting in place.
// std::from_chars ignores the locale and accepts neither leading blanks nor a "+", and for an
// unsigned T no "-" either.
template <typename T>
bool ParseNumber(std::string_view text, T low, T high, T& value) {
  T parsed{};
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, parsed);
  // The comparison with `end` refuses trailing characters: "80x" parses as 80 but stops at the x.
  if (text.empty() || result.ec != std::errc() || result.ptr != end) return false;
  if (parsed < low || parsed > high) return false;
  value = parsed;
  return true;
}

// Empty pieces are dropped: "a,,b," gives a and b, and an empty text gives an empty list.
std::vector<std::string> SplitList(std::string_view text) {
  std::vector<std::string> items;
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) comma = text.size();
    if (comma > start) items.emplace_back(text.substr(start, comma - start));
    // After the last piece `comma` equals text.size(), so `start` becomes size + 1 and the loop
    // ends.
    start = comma + 1;
  }
  return items;
}

}  // namespace

bool ParseSandboxFlags(const std::vector<std::string>& args, SandboxCommandLine& out,
                       std::string* error) {
  auto fail = [error](std::string message) {
    if (error != nullptr) *error = std::move(message);
    return false;
  };
  SandboxOptions& o = out.options;
  FaultOptions& f = o.faults;
  std::vector<std::string> limited;
  auto share = [](double& target) {
    return [&target](std::string_view v) { return ParseNumber(v, 0.0, 1.0, target); };
  };
  using Setter = std::function<bool(std::string_view)>;
  const std::map<std::string, Setter, std::less<>> with_value = {
      {"--port", [&](std::string_view v) { return ParseNumber(v, 0, 65535, o.port); }},
      {"--tls-port", [&](std::string_view v) { return ParseNumber(v, 0, 65535, o.tls_port); }},
      {"--tls-cert",
       [&](std::string_view v) {
         o.tls_cert_file = std::string(v);
         return !v.empty();
       }},
      {"--tls-key",
       [&](std::string_view v) {
         o.tls_key_file = std::string(v);
         return !v.empty();
       }},
      {"--seed",
       [&](std::string_view v) { return ParseNumber<uint64_t>(v, 0, UINT64_MAX, o.seed); }},
      {"--credentials",
       [&](std::string_view v) { return ParseNumber(v, 0, 1000, o.credential_count); }},
      {"--shop-items", [&](std::string_view v) { return ParseNumber(v, 0, 100000, o.shop_items); }},
      {"--picture-bytes",
       [&](std::string_view v) {
         return ParseNumber<size_t>(v, 0, 16 * 1024 * 1024, o.picture_bytes) &&
                (o.picture_bytes == 0 || o.picture_bytes >= 2048);
       }},
      {"--credential-answer",
       [&](std::string_view v) {
         static const std::map<std::string_view, CredentialAnswer> kModes = {
             {"good", CredentialAnswer::kGood},
             {"none", CredentialAnswer::kNone},
             {"garbage", CredentialAnswer::kGarbage},
             {"mixed", CredentialAnswer::kMixed}};
         const auto it = kModes.find(v);
         if (it == kModes.end()) return false;
         o.credential_answer = it->second;
         return true;
       }},
      {"--credential-key",
       [&](std::string_view v) {
         if (!ParseCredentialKey(v)) return false;
         o.credential_key = std::string(v);
         return true;
       }},
      {"--limited-keys",
       [&](std::string_view v) {
         for (std::string& key : SplitList(v)) limited.push_back(std::move(key));
         return true;
       }},
      {"--missing-items",
       [&](std::string_view v) {
         for (std::string& item : SplitList(v)) o.missing_items.insert(std::move(item));
         return true;
       }},
      {"--latency-ms", [&](std::string_view v) { return ParseNumber(v, 0, 600000, f.latency_ms); }},
      {"--reset-share", share(f.reset_share)},
      {"--stall-share", share(f.stall_share)},
      {"--stall-seconds",
       [&](std::string_view v) { return ParseNumber(v, 0.0, 86400.0, f.stall_seconds); }},
      {"--error500-share", share(f.error500_share)},
      {"--truncate-share", share(f.truncate_share)},
      {"--malformed-share", share(f.malformed_share)},
      {"--changes",
       [&](std::string_view v) {
         o.drift.enabled = true;
         return ParseNumber<uint64_t>(v, 0, UINT64_MAX, o.drift.seed);
       }},
      {"--config-out",
       [&](std::string_view v) {
         out.config_out = std::string(v);
         return !v.empty();
       }},
  };
  const std::map<std::string, bool*, std::less<>> switches = {
      {"--print-config", &out.print_config},
      {"--help", &out.help},
      {"--spare-credentials", &f.spare_credentials},
      {"--hostile-items", &o.hostile_items},
  };

  for (size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> value;
    const size_t equals = name.find('=');
    if (name.starts_with("--") && equals != std::string::npos) {
      value = name.substr(equals + 1);
      name.resize(equals);
    }
    if (const auto s = switches.find(name); s != switches.end()) {
      if (value) return fail(name + " takes no value");
      *s->second = true;
      continue;
    }
    const auto setter = with_value.find(name);
    if (setter == with_value.end()) return fail("unknown flag: " + args[i]);
    if (!value) {
      if (i + 1 >= args.size()) return fail(name + " needs a value");
      value = args[++i];
    }
    if (!setter->second(*value)) return fail("bad value for " + name + ": " + *value);
  }

  if (!limited.empty()) {
    const std::vector<SandboxCredential> credentials = MakeCredentials(o.seed, o.credential_count);
    for (const std::string& key : limited) {
      if (key.starts_with("#")) {
        int position = 0;
        if (!ParseNumber(std::string_view(key).substr(1), 1, static_cast<int>(credentials.size()),
                         position)) {
          return fail("--limited-keys: no credential " + key);
        }
        o.limited_keys.insert(credentials[static_cast<size_t>(position - 1)].app_key);
      } else {
        o.limited_keys.insert(key);
      }
    }
  }
  return true;
}

std::string SandboxUsage() {
  return R"(Usage: corvane-sandbox [flags]
Serves a simulated marketplace on 127.0.0.1 for Corvane's tests and demo: the open-platform
gateway (gw.localhost), the item-detail proxy (proxy.localhost), the credential service
(cred.localhost), pictures (img.localhost, taobao-img.localhost), help pages (help.localhost),
item pages (item.localhost, mall.localhost) and shops with their listing pages (shop1.localhost
to shop8.localhost), all on one port. Runs until SIGINT or SIGTERM.

  --port N                  port to listen on (default 8765; 0 = any free port)
  --tls-cert FILE --tls-key FILE
                            also serve every host over HTTPS with this certificate (PEM)
  --tls-port N              the HTTPS port (default 0 = any free port; printed at start)
  --seed S                  seed of items, credentials, pictures and faults (default 1)
  --credentials N           number of credentials (default 6; every third app key ends in 99)
  --credential-answer MODE  good | none | garbage | mixed (default good)
  --credential-key HEX      64 hexadecimal digits (default: Corvane's built-in key)
  --limited-keys K1,K2      app keys (or #N for the N-th credential) answered "App Call Limited"
  --missing-items N1,N2     item numbers answered as missing (numbers ending in 404 always are)
  --latency-ms N            added delay per request
  --reset-share F           share of requests closed without an answer (0..1)
  --stall-share F           share of requests that stall
  --stall-seconds N         length of a stall (default 100)
  --error500-share F        share of requests answered with HTTP 500
  --truncate-share F        share of answers cut short of their Content-Length
  --malformed-share F       share of gateway and proxy answers with broken XML
  --picture-bytes N         every picture about N bytes (>= 2048; 0 = realistic sizes)
  --shop-items N            items of each shop, 10 to a listing page (default 30)
  --spare-credentials       no latency or faults for the credential service
  --hostile-items           items whose numbers end in 01 to 13 come as today's marketplace
                            sends them: 01 texts GBK cannot hold (emoji, U+00AE, U+00A5,
                            no-break space), 02 https:// and //host description pictures,
                            03 description pictures whose addresses share a beginning, 04 a
                            main and a description picture answering 404, 05 a main, a
                            property and a description picture answering an HTML page, 06 an
                            error answer (item deleted), 07 an empty answer, 08 an answer cut
                            in half, 09 a single-quoted XML declaration, 10 an HTML page
                            instead of the answer, 11 no title, 12 no SKUs and num 37, 13 SKU
                            quantities that differ from num
  --changes SEED            the items have changed since a copy: each item number draws one
                            change from SEED (about 55 % of them): price up or down, stock
                            to zero, a SKU added or removed, the SKUs reordered, the title,
                            taken down (instock) or deleted (the missing item's answer);
                            start the sandbox again with it between a copy and a check
  --print-config            print the [SERVICE] section for --port and exit
  --config-out FILE         write the [SERVICE] section to FILE once listening
  --help                    this text
)";
}

std::string ServiceSection(int port, std::string_view credential_key) {
  const std::string p = ":" + std::to_string(port);
  const std::string help = "http://" + std::string(kHelpHost) + p;
  std::string text = "[SERVICE]\n";
  text += "gateway_host=" + std::string(kGatewayHost) + p + "\n";
  text += "proxy_host=" + std::string(kProxyHost) + p + "\n";
  text += "credential_base=http://" + std::string(kCredentialHost) + p + "\n";
  text += "item_host=" + std::string(kItemHost) + p + "\n";
  text += "mall_host=" + std::string(kMallHost) + p + "\n";
  text += "credential_key=" + std::string(credential_key) + "\n";
  text += "help_url=" + help + "/help.html\n";
  text += "news_url=" + help + "/news.html\n";
  text += "link_url=" + help + "/link.html\n";
  text += "failure_help_url=" + help + "/failure.html\n";
  return text;
}

}  // namespace corvane::sandbox
