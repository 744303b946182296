#pragma once

// The settings of one corvane-sandbox run: which port, which seed, how the credential service
// answers and which faults are injected. A plain value record; the executable fills it from its
// command line (sandbox_flags.h), tests fill it directly, and Sandbox keeps its own copy.

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "sandbox/item_drift.h"
#include "sandbox/item_generator.h"
#include "settings/service_config.h"

namespace corvane::sandbox {

// How the credential service answers.
enum class CredentialAnswer {
  kGood,     // every entry protected correctly
  kNone,     // an empty body
  kGarbage,  // entries of the right shape that decrypt to nothing, and a non-hexadecimal one
  kMixed,    // 1st, 3rd, 5th, ... entry good; 2nd, 4th, ... tampered (GCM authentication fails)
};

// Faults injected into the answers of the gateway, the proxy and the picture hosts (and of the
// credential service unless spared). One fault at most per request: a single seeded draw u in
// [0, 1) picks reset when u < reset_share, else stall when u < reset_share + stall_share, and so
// on in the order of the members below; shares that add up to more than 1 crowd out the later
// ones. A malformed draw on a host that does not answer XML injects nothing.
struct FaultOptions {
  int latency_ms = 0;              // added before every answer of an affected host
  double reset_share = 0.0;        // the connection is closed without any answer
  double stall_share = 0.0;        // the answer waits stall_seconds (ends at once on Stop)
  double stall_seconds = 100.0;    // past the client's 90-second limit by default
  double error500_share = 0.0;     // HTTP 500 with a short text body
  double truncate_share = 0.0;     // full Content-Length announced, half the body sent, closed
  double malformed_share = 0.0;    // gateway and proxy only: an XML answer cut short and broken
  bool spare_credentials = false;  // true: the credential service gets no latency and no faults
};

struct SandboxOptions {
  int port = 8765;  // 0: any free port (Sandbox::port() tells which)
  uint64_t seed = 1;
  int credential_count = 6;  // every third credential has an app key ending in "99"
  CredentialAnswer credential_answer = CredentialAnswer::kGood;
  // 64 hexadecimal digits; the entries are protected with the key derived from it.
  std::string credential_key = ServiceConfig().credential_key;
  // App keys whose gateway and proxy calls answer "App Call Limited" (code 7).
  std::set<std::string> limited_keys;
  // Item numbers answered as missing, besides every number ending in "404".
  std::set<std::string> missing_items;
  FaultOptions faults;
  // 0: pictures of realistic sizes (10-300 KB); otherwise every picture has about this size
  // (at least 2048 bytes), for jobs of a thousand items.
  size_t picture_bytes = 0;
  // When given, every item has exactly these pictures (see item_generator.h).
  std::optional<PictureCounts> picture_counts;
  // Items of each shop (shop_pages.h), 10 to a listing page.
  int shop_items = 30;
  // With a certificate and its key (PEM files), the same hosts are served over HTTPS as well,
  // on tls_port (0: any free port; Sandbox::tls_port() tells which).
  std::string tls_cert_file;
  std::string tls_key_file;
  int tls_port = 0;
  // Items whose numbers end in 01 to 13 carry a trait of what today's marketplace sends
  // (HostileTrait in item_generator.h): texts GBK cannot hold, failing or unusual pictures,
  // broken or unusual answers, stock shapes. Off: every answer, picture and page is as without it.
  bool hostile_items = false;
  // Items changed since a copy (item_drift.h): drift.enabled draws a change per item from
  // drift.seed; drift.forced gives chosen items chosen changes.
  DriftOptions drift;
};

}  // namespace corvane::sandbox
