#pragma once

// AddressMode is what the address box holds: one item's page, a shop category's listing or a
// whole shop. AddressModeSource holds the current mode where the listing threads can read it at
// every page while the front end changes it (the window's collection tabs, or the CLI's --mode
// once). Safe from any thread.

#include <atomic>

namespace corvane {

enum class AddressMode {
  kNone,      // no tab chosen yet: "添加到列表" does nothing
  kItem,      // "单品"
  kCategory,  // "列表"
  kShop,      // "店铺"
};

class AddressModeSource {
 public:
  AddressModeSource() = default;
  explicit AddressModeSource(AddressMode mode) : mode_(mode) {}

  AddressMode Get() const { return mode_.load(std::memory_order_acquire); }
  void Set(AddressMode mode) { mode_.store(mode, std::memory_order_release); }

 private:
  std::atomic<AddressMode> mode_{AddressMode::kNone};
};

}  // namespace corvane
