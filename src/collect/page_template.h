#pragma once

// The four listing page layouts of shop and category search pages and the reading of items out
// of them: each PageTemplate has a pattern for the item links and one for the prices, run with
// RE2 (letter case ignored, "." also matching line breaks, all non-overlapping matches), so a
// hostile page is read in time linear in its length. Plain functions over compiled patterns that
// never change; safe from any thread.

#include <string>
#include <string_view>
#include <vector>

namespace corvane {

enum class TemplateKind {
  kPlain,    // "普通"
  kWangpu,   // "旺铺"
  kStreet,   // "店铺街"
  kNewMall,  // "新天猫"
};

struct PageTemplate {
  TemplateKind kind;
  std::string_view name;
  std::string_view ItemPattern;
  std::string_view PricePattern;
};

// The four templates in the order they are tried.
const std::vector<PageTemplate>& PageTemplates();

// One item read from a listing page, texts as matched (not trimmed).
struct ListedItem {
  std::string number;
  std::string name;
  std::string price;  // the number its price shows; empty when it has none

  bool operator==(const ListedItem&) const = default;
};

// The part of a listing page that holds its items: from the first "排序" on (the whole text
// when there is none) up to the first "到第" after it (nothing when there is none). Both
// searches are case-sensitive.
std::string_view CutItemArea(std::string_view page);

// What the page's items are, by the first template whose item pattern matches at least once:
// for each item match in order the number and name by the template's rule, and the price that
// follows its link most closely before the next item's link (empty when there is none there), so
// an item without a price moves no other item's price. A price holding markup is reduced to the
// number it holds ("热卖</strong><strong>10.00" gives "10.00"), or empty when it holds none.
// Matches whose number comes out empty are skipped together with their price. *used (when given) is
// the template used, or nullptr when none matched. `text` is the cut item area, UTF-8.
std::vector<ListedItem> ExtractListedItems(std::string_view text,
                                           const PageTemplate** used = nullptr);

}  // namespace corvane
