#include "app/demo_marketplace.h"

#include <sstream>

#include "sandbox/sandbox.h"
#include "sandbox/sandbox_flags.h"
#include "startup/startup.h"

namespace corvane::app {

// Defined here because the header only declares Sandbox, and unique_ptr needs the complete type to
// delete it.
DemoMarketplace::DemoMarketplace() = default;
DemoMarketplace::~DemoMarketplace() = default;

sandbox::SandboxOptions DemoMarketplace::SellerOptions() {
  sandbox::SandboxOptions options;
  options.hostile_items = true;
  return options;
}

bool DemoMarketplace::Start(std::string* error, sandbox::SandboxOptions options) {
  options.port = 0;
  sandbox_ = std::make_unique<sandbox::Sandbox>(options);
  if (!sandbox_->Start(error)) {
    // Dropping the simulator that failed keeps a non-null `sandbox_` meaning "started", which
    // port() and Value() rely on.
    sandbox_.reset();
    return false;
  }
  return true;
}

int DemoMarketplace::port() const { return sandbox_ ? sandbox_->port() : 0; }

std::string DemoMarketplace::Value(const std::string& key) const {
  if (!sandbox_) return {};
  std::istringstream section(
      sandbox::ServiceSection(sandbox_->port(), sandbox_->options().credential_key));
  std::string line;
  while (std::getline(section, line)) {
    // The "=" is part of the match, so asking for "help" does not pick up "help_url=..."; size() +
    // 1 then skips the key and the "=".
    if (line.starts_with(key + "=")) return line.substr(key.size() + 1);
  }
  return {};
}

void DemoMarketplace::ApplyTo(StartupRequest* request) const {
  request->gateway_host = Value("gateway_host");
  request->proxy_host = Value("proxy_host");
  request->credential_base = Value("credential_base");
  request->item_host = Value("item_host");
  request->mall_host = Value("mall_host");
  request->credential_key = Value("credential_key");
  request->install_id = "0123456789abcdef0123456789abcdef";
}

void DemoMarketplace::ApplyHelpAddresses(ServiceConfig* services) const {
  services->help_url = Value("help_url");
  services->news_url = Value("news_url");
  services->link_url = Value("link_url");
  services->failure_help_url = Value("failure_help_url");
}

DemoAddresses DemoMarketplace::Addresses() const {
  const std::string p = ":" + std::to_string(port());
  DemoAddresses addresses;
  addresses.item = "http://" + std::string(sandbox::kItemHost) + p + "/item.htm?id=16754107919";
  addresses.category = "http://shop1.localhost" + p + "/category-101.htm";
  addresses.shop = "http://shop1.localhost" + p + "/";
  return addresses;
}

}  // namespace corvane::app
