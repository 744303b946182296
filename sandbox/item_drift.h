#pragma once

// How the sandbox's items change over time, so that a check of a package copied earlier has
// something to find: with drift on, each item number draws one change from the drift seed (or
// takes the one a test forces on it), and the gateway and the proxy answer the item as changed.
// Plain functions over values; safe from any thread.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "sandbox/item_generator.h"

namespace corvane::sandbox {

enum class ItemDrift {
  kNone,
  kPriceUp,        // the price and every SKU price up by a tenth (to the fen)
  kPriceDown,      // down by three twentieths
  kStockToZero,    // num and every SKU quantity 0
  kSkuAdded,       // one more SKU (colour vid 3232479, quantity 50, the first SKU's price)
  kSkuRemoved,     // the last SKU gone (of two or more; otherwise stock to zero)
  kSkusReordered,  // the SKUs in reverse order: no change to a reader that matches them
  kTitle,          // "【新款】" before the title
  kTakenDown,      // approve_status "instock"
  kDeleted,        // the item answer is the missing item's error answer
};

struct DriftOptions {
  bool enabled = false;
  uint64_t seed = 0;
  // Changes for given item numbers, used instead of the draw (drift on or not).
  std::map<std::string, ItemDrift, std::less<>> forced;
};

// The item number's change: the forced one, else with drift on a draw from the seed: 45 % none,
// 12 % price up, 8 % price down, 10 % stock to zero, 5 % each SKU added, removed, reordered,
// 3 % title, 4 % taken down, 3 % deleted.
ItemDrift DriftOf(const DriftOptions& options, std::string_view num_iid);

// Applies the change to the item (kDeleted and kNone leave it as it is).
void ApplyDrift(ItemDrift drift, GeneratedItem* item);

}  // namespace corvane::sandbox
