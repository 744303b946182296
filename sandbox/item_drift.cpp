/*
 * Picks one change for an item number and writes it into an item that is already generated.
 * DriftOf chooses: a forced change wins, otherwise a draw from a stream of the seed and the number
 * decides, so the same options give a number the same change on each call. ApplyDrift then edits
 * the item in place through the helpers, which parse the item's decimal strings, calculate and
 * write strings back. No state is kept between calls.
 */
#include "sandbox/item_drift.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <utility>

#include "sandbox/seeded_random.h"

namespace corvane::sandbox {
namespace {

// The price times the factor, to the fen, as the marketplace writes it ("12.50").
std::string Scaled(const std::string& price, double factor) {
  const double value = std::strtod(price.c_str(), nullptr);
  // Rounds once, after the multiplication, to whole fen: "12.50" times 1.1 gives 1375 fen, written
  // "13.75".
  const long long fen = std::llround(value * factor * 100);
  char text[32];
  std::snprintf(text, sizeof(text), "%lld.%02lld", fen / 100, fen % 100);
  return text;
}

void ScalePrices(GeneratedItem* item, double factor) {
  item->price = Scaled(item->price, factor);
  for (GeneratedSku& sku : item->skus) sku.price = Scaled(sku.price, factor);
}

void AddToNum(GeneratedItem* item, long long amount) {
  // Keeps num in step with a SKU that comes or goes, and never below 0.
  item->num = std::to_string(std::max(0LL, std::atoll(item->num.c_str()) + amount));
}

}  // namespace

ItemDrift DriftOf(const DriftOptions& options, std::string_view num_iid) {
  if (const auto forced = options.forced.find(num_iid); forced != options.forced.end()) {
    return forced->second;
  }
  if (!options.enabled) return ItemDrift::kNone;
  static constexpr std::array<std::pair<double, ItemDrift>, 9> kShares = {{
      {0.12, ItemDrift::kPriceUp},
      {0.08, ItemDrift::kPriceDown},
      {0.10, ItemDrift::kStockToZero},
      {0.05, ItemDrift::kSkuAdded},
      {0.05, ItemDrift::kSkuRemoved},
      {0.05, ItemDrift::kSkusReordered},
      {0.03, ItemDrift::kTitle},
      {0.04, ItemDrift::kTakenDown},
      {0.03, ItemDrift::kDeleted},
  }};
  SeededRandom random(SeededRandom::Derive(options.seed, num_iid));
  double draw = random.Unit();
  // Walks the shares by subtraction: a draw of 0.15 fails 0.12, becomes 0.03 and falls under 0.08,
  // so the price goes down. A draw beyond all nine shares means no change.
  for (const auto& [share, drift] : kShares) {
    if (draw < share) return drift;
    draw -= share;
  }
  return ItemDrift::kNone;
}

void ApplyDrift(ItemDrift drift, GeneratedItem* item) {
  switch (drift) {
    case ItemDrift::kNone:
    case ItemDrift::kDeleted:
      return;
    case ItemDrift::kPriceUp:
      ScalePrices(item, 1.1);
      return;
    case ItemDrift::kPriceDown:
      ScalePrices(item, 0.85);
      return;
    case ItemDrift::kSkuRemoved:
      if (item->skus.size() >= 2) {
        // Needs the last SKU's quantity, so it must run before pop_back.
        AddToNum(item, -std::atoll(item->skus.back().quantity.c_str()));
        item->skus.pop_back();
        return;
      }
      [[fallthrough]];
    case ItemDrift::kStockToZero:
      item->num = "0";
      for (GeneratedSku& sku : item->skus) sku.quantity = "0";
      return;
    case ItemDrift::kSkuAdded: {
      GeneratedSku sku;
      sku.price = item->skus.empty() ? item->price : item->skus.front().price;
      sku.quantity = "50";
      // This colour is not in the generator's table, so the pair is new to a generated item.
      sku.properties = "1627207:3232479";
      sku.properties_name = sku.properties + ":颜色分类:天蓝色";
      sku.sku_id = "29999999999";
      item->skus.push_back(std::move(sku));
      AddToNum(item, 50);
      return;
    }
    case ItemDrift::kSkusReordered:
      std::reverse(item->skus.begin(), item->skus.end());
      return;
    case ItemDrift::kTitle:
      item->title = "【新款】" + item->title;
      return;
    case ItemDrift::kTakenDown:
      item->approve_status = "instock";
      return;
  }
}

}  // namespace corvane::sandbox
