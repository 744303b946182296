#include "copyjob/item_changes.h"

#include <algorithm>
#include <map>

namespace corvane {
namespace {

std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    const size_t end = text.find(separator, start);
    parts.emplace_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

std::string Join(const std::vector<std::string>& parts, size_t first, size_t last,
                 std::string_view separator) {
  std::string text;
  for (size_t i = first; i < last; ++i) {
    if (i > first) text += separator;
    text += parts[i];
  }
  return text;
}

std::string SortedPairs(std::string_view properties) {
  std::vector<std::string> pairs = Split(properties, ';');
  std::erase_if(pairs, [](const std::string& pair) { return pair.empty(); });
  std::sort(pairs.begin(), pairs.end());
  return Join(pairs, 0, pairs.size(), ";");
}

void Finish(SkuEntry* sku) { sku->key = SortedPairs(sku->properties); }

}  // namespace

std::vector<SkuEntry> ParseSkuProps(std::string_view sku_props) {
  std::vector<SkuEntry> skus;
  for (const std::string& piece : Split(sku_props, ';')) {
    if (piece.empty()) continue;
    const std::vector<std::string> parts = Split(piece, ':');
    if (parts.size() == 2 && !skus.empty()) {
      skus.back().properties += ";" + piece;
      continue;
    }
    SkuEntry sku;
    sku.price = parts[0];
    if (parts.size() > 1) sku.quantity = parts[1];
    if (parts.size() >= 4) {
      sku.outer_id = Join(parts, 2, parts.size() - 2, ":");
      sku.properties = parts[parts.size() - 2] + ":" + parts.back();
    } else if (parts.size() == 3) {
      sku.properties = parts[2];
    }
    skus.push_back(std::move(sku));
  }
  for (SkuEntry& sku : skus) Finish(&sku);
  return skus;
}

bool ItemChanges::price_change() const {
  return price_changed || std::any_of(skus.begin(), skus.end(), [](const SkuChange& change) {
           return change.kind == SkuChange::Kind::kPrice;
         });
}

bool ItemChanges::stock_change() const {
  return num_changed || std::any_of(skus.begin(), skus.end(), [](const SkuChange& change) {
           return change.kind != SkuChange::Kind::kPrice;
         });
}

ItemChanges CompareItem(const ItemSnapshot& before, const ItemSnapshot& after) {
  ItemChanges changes;
  if (!after.exists || (before.on_sale && !after.on_sale)) {
    changes.taken_down = true;
    return changes;
  }
  changes.price_before = before.price;
  changes.price_after = after.price;
  changes.price_changed = before.price != after.price;
  changes.num_before = before.num;
  changes.num_after = after.num;
  changes.num_changed = before.num != after.num;
  changes.title_before = before.title;
  changes.title_after = after.title;
  changes.title_changed = before.title != after.title;

  std::map<std::string, const SkuEntry*> old_skus;
  const std::vector<SkuEntry> old_list = ParseSkuProps(before.sku_props);
  const std::vector<SkuEntry> new_list = ParseSkuProps(after.sku_props);
  for (const SkuEntry& sku : old_list) old_skus.emplace(sku.key, &sku);
  for (const SkuEntry& sku : new_list) {
    const auto found = old_skus.find(sku.key);
    if (found == old_skus.end()) {
      changes.skus.push_back({SkuChange::Kind::kAdded, sku.properties, "", sku.quantity});
      continue;
    }
    const SkuEntry& old = *found->second;
    if (old.price != sku.price) {
      changes.skus.push_back({SkuChange::Kind::kPrice, sku.properties, old.price, sku.price});
    }
    if (old.quantity != sku.quantity) {
      changes.skus.push_back(
          {SkuChange::Kind::kQuantity, sku.properties, old.quantity, sku.quantity});
    }
    old_skus.erase(found);
  }
  for (const SkuEntry& sku : old_list) {
    if (old_skus.count(sku.key) > 0) {
      changes.skus.push_back({SkuChange::Kind::kGone, sku.properties, sku.quantity, ""});
    }
  }
  return changes;
}

std::string DescribeChanges(const ItemChanges& changes) {
  if (changes.taken_down) return "已下架";
  std::vector<std::string> parts;
  const auto from_to = [](std::string_view before, std::string_view after) {
    return std::string(before) + " → " + std::string(after);
  };
  if (changes.price_changed)
    parts.push_back("价格 " + from_to(changes.price_before, changes.price_after));
  if (changes.num_changed)
    parts.push_back("库存 " + from_to(changes.num_before, changes.num_after));
  for (const SkuChange& sku : changes.skus) {
    switch (sku.kind) {
      case SkuChange::Kind::kPrice:
        parts.push_back("SKU " + sku.properties + " 价格 " + from_to(sku.before, sku.after));
        break;
      case SkuChange::Kind::kQuantity:
        parts.push_back("SKU " + sku.properties + " 库存 " + from_to(sku.before, sku.after));
        break;
      case SkuChange::Kind::kAdded:
        parts.push_back("新增SKU " + sku.properties + "（库存 " + sku.after + "）");
        break;
      case SkuChange::Kind::kGone:
        parts.push_back("SKU已删除 " + sku.properties);
        break;
    }
  }
  if (changes.title_changed) {
    parts.push_back("标题 " + from_to(changes.title_before, changes.title_after));
  }
  return Join(parts, 0, parts.size(), "；");
}

std::string DescribeSkuChanges(const ItemChanges& changes) {
  ItemChanges skus;
  skus.skus = changes.skus;
  return DescribeChanges(skus);
}

}  // namespace corvane
