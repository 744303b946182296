#pragma once

// What changed in one item between the package a seller holds and the marketplace today, as pure
// functions of two snapshots: the price, the stock (宝贝数量), each SKU's price and quantity,
// SKUs added or gone, the title, and whether the item is still for sale. SKUs are matched by
// their properties (the order of the pairs inside them does not count either), so a list the
// marketplace sends in another order is no change. Plain values; safe from any thread.

#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// One item as the package row holds it, or as the row a copy made now would hold it.
struct ItemSnapshot {
  std::string title;
  std::string price;
  std::string num;
  std::string sku_props;  // the 销售属性组合 text, quotes single
  bool on_sale = true;
  bool exists = true;  // false: the marketplace says the item does not exist
};

// One SKU of a 销售属性组合 text ("price:quantity:outer_id:properties;" each).
struct SkuEntry {
  std::string price;
  std::string quantity;
  std::string outer_id;
  std::string properties;  // as written, e.g. "1627207:28320;20509:28315"
  std::string key;         // the properties' pairs sorted: the SKU's identity
};

// The SKUs of a 销售属性组合 text in their order. A piece of the form "pid:vid" continues the
// properties of the SKU before it; any other piece starts a SKU: its price and quantity are the
// first two parts, its first property pair the last two, the outer_id what lies between.
std::vector<SkuEntry> ParseSkuProps(std::string_view sku_props);

struct SkuChange {
  enum class Kind { kPrice, kQuantity, kAdded, kGone };
  Kind kind = Kind::kPrice;
  std::string properties;
  std::string before, after;  // for kPrice and kQuantity
};

struct ItemChanges {
  bool taken_down = false;  // for sale before, not now: "已下架"
  bool price_changed = false, num_changed = false, title_changed = false;
  std::string price_before, price_after, num_before, num_after, title_before, title_after;
  std::vector<SkuChange> skus;  // in the new list's order, then the SKUs gone

  // An item price or a SKU price changed.
  bool price_change() const;
  // 宝贝数量, a SKU's quantity, or the SKUs themselves changed.
  bool stock_change() const;
  bool sku_change() const { return !skus.empty(); }
  bool any() const { return taken_down || price_change() || stock_change() || title_changed; }
};

// Compares the package's snapshot with today's. An item that no longer exists, or that was for
// sale and is not now, is taken down and nothing else of it is compared (its fields say nothing
// about a listing that is gone); one not for sale in the package either is compared as any other.
ItemChanges CompareItem(const ItemSnapshot& before, const ItemSnapshot& after);

// "价格 12.5 → 13.9；库存 30 → 0；SKU 1627207:28320 价格 10 → 12；新增SKU …；SKU已删除 …；
// 标题 … → …", or "已下架"; "" without a change.
std::string DescribeChanges(const ItemChanges& changes);

// The SKU part of DescribeChanges alone; "" without SKU changes.
std::string DescribeSkuChanges(const ItemChanges& changes);

}  // namespace corvane
