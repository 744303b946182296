#pragma once

// Sandbox is corvane-sandbox, the local stand-in for the marketplace's outside services: the
// open platform's gateway, the maker's item-detail proxy and credential service, the picture
// hosts and a few help pages, all served by cpp-httplib on one port of 127.0.0.1 and told apart
// by the request's Host header (names under ".localhost", which libcurl resolves to loopback).
// Tests and the demo own one in-process; the corvane-sandbox executable wraps one. Start, Stop
// and the readers may be called from any thread; Start once per object.
//
// Hosts (each ":" + port):
//   gw.localhost           GET /router/rest?...          see item_api.h
//   proxy.localhost        POST /item_get                see item_api.h
//   cred.localhost         GET /logo321.php?un=<id>      see credential_service.h
//   img.localhost,
//   taobao-img.localhost   GET <path>.jpg|.jpeg|.png|.gif see picture_maker.h; other paths 404
//   help.localhost         GET /help.html, /news.html, /link.html, /failure.html
//   item.localhost,
//   mall.localhost         GET /item.htm?id=N               see item_page.h
//   shop1.localhost ...
//   shop8.localhost        GET /search.htm, /category-C.htm see shop_pages.h
// With a certificate in the options, the same hosts answer over HTTPS on a second port (where
// the build has an HTTPS server: tls_server.h).
// Any other host or path answers 404. Faults (sandbox_options.h) apply to the gateway, the proxy,
// the picture hosts and, unless spared, the credential service.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sandbox/credential_service.h"
#include "sandbox/item_generator.h"
#include "sandbox/sandbox_options.h"

namespace corvane::sandbox {

inline constexpr std::string_view kGatewayHost = "gw.localhost";
inline constexpr std::string_view kProxyHost = "proxy.localhost";
inline constexpr std::string_view kCredentialHost = "cred.localhost";
inline constexpr std::string_view kHelpHost = "help.localhost";
// Marketplace and mall item pages: GET /item.htm?id=N.
inline constexpr std::string_view kItemHost = "item.localhost";
inline constexpr std::string_view kMallHost = "mall.localhost";

enum class Fault { kReset, kStall, kError500, kTruncate, kMalformed };
inline constexpr int kFaultKinds = 5;

class Sandbox {
 public:
  explicit Sandbox(SandboxOptions options);
  ~Sandbox();  // Stops the server.
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  // Binds 127.0.0.1 at the configured port (any free port for 0), and at the HTTPS port when a
  // certificate is given, and serves on background threads. False, with *error set when given,
  // when the credential key is not 64 hexadecimal digits, the certificate or its key cannot be
  // loaded, a port cannot be bound, or Start was already called.
  bool Start(std::string* error = nullptr);

  // Ends every stall and latency wait at once, closes the port and waits for the server's
  // threads. Safe to call more than once and without Start.
  void Stop();

  // The bound port after a successful Start; the configured port before.
  int port() const;
  // The HTTPS port after a successful Start with a certificate; 0 without one.
  int tls_port() const;

  const SandboxOptions& options() const;

  // The credentials the credential service hands out and the gateway and proxy accept.
  const std::vector<SandboxCredential>& Credentials() const;

  // The item the gateway and the proxy answer for the number, its pictures on this sandbox's
  // port (so call it after Start when the port was 0).
  GeneratedItem Item(std::string_view num_iid) const;

  // Changes the items from now on, as a marketplace changes over time (item_drift.h); safe from
  // any thread while the sandbox serves. Before Start, options().drift holds.
  void SetDrift(DriftOptions drift);

  // Requests received per host name ("gw.localhost", "img.localhost", ...; "" counts requests
  // for unknown hosts), faulted ones included.
  int ServedCount(std::string_view host) const;

  // Requests received per request target (path and query) of the host, faulted ones included.
  std::map<std::string, int> ServedTargets(std::string_view host) const;

  // The most connections that were open at one time for requests to the host (a connection
  // counts from its first request for the host until the server has closed it).
  int PeakConnections(std::string_view host) const;

  // Requests that got the fault.
  int FaultCount(Fault fault) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace corvane::sandbox
