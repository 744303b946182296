#pragma once

// DemoMarketplace is what `corvane --demo` runs beside the window: the local marketplace
// simulator on a free loopback port, and the [SERVICE] values that point this session at it.
// Nothing is written to the options file: the values replace the file's for this run only.
// Owned by the program's entry; its methods belong to the thread that made it, the simulator
// serves on threads of its own until the object goes.

#include <memory>
#include <string>

#include "sandbox/sandbox_options.h"
#include "settings/service_config.h"

namespace corvane::sandbox {
class Sandbox;
}

namespace corvane {
struct StartupRequest;
}

namespace corvane::app {

// Addresses of the simulator that each collection mode accepts.
struct DemoAddresses {
  std::string item;      // one item's page
  std::string category;  // a shop category's listing
  std::string shop;      // a shop's front page
};

class DemoMarketplace {
 public:
  DemoMarketplace();
  ~DemoMarketplace();
  DemoMarketplace(const DemoMarketplace&) = delete;
  DemoMarketplace& operator=(const DemoMarketplace&) = delete;

  // The simulator a seller tries: its shops hold the items today's marketplace sends
  // (hostile_items), so the demo also shows how failing answers and pictures are reported.
  static sandbox::SandboxOptions SellerOptions();

  // Starts the simulator on a free port of 127.0.0.1 (whatever port the options name). False
  // with the reason in *error.
  bool Start(std::string* error, sandbox::SandboxOptions options = SellerOptions());
  int port() const;
  sandbox::Sandbox* simulator() { return sandbox_.get(); }

  // Points the request's service hosts, credential service and key at the simulator, with an
  // installation identifier of this run (so the options file is not written for it).
  void ApplyTo(StartupRequest* request) const;
  // The help, news, link and failure help addresses of the simulator.
  void ApplyHelpAddresses(ServiceConfig* services) const;

  DemoAddresses Addresses() const;

 private:
  // The simulator's [SERVICE] value for the key; empty when it has none.
  std::string Value(const std::string& key) const;

  std::unique_ptr<sandbox::Sandbox> sandbox_;
};

}  // namespace corvane::app
