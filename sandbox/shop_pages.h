#pragma once

// The shops of the simulated marketplace and their search pages, the listing pages Corvane's
// collection reads. Each shop shows its items page by page in one of the four listing layouts
// (or, for one shop, in a layout Corvane does not know), with realistic surroundings: the result
// count "共搜索到<span>…</span>个符合条件的商品。", a pager in one of its two forms, the "排序"
// sort bar before the items and the "到第" page box after them, and recommended items before and
// after that area which a collector must not take. Plain functions over values; safe from any
// thread.
//
// Hosts shop1.localhost to shop8.localhost (each ":" + port):
//   GET /search.htm?search=y[&pageNum=P]           the whole shop, page P (default 1)
//   GET /search.htm?...&scid=C | &catId=C | &cat=C  category C of the shop
//   GET /category-C.htm[?...]                        category C of the shop
// Shop N has the categories N01 and N02 (for shop 1: 101 and 102); category N01 holds the
// shop's 1st, 3rd, 5th ... item, N02 the others. An unknown category lists nothing.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::sandbox {

enum class ShopLayout { kPlain, kWangpu, kStreet, kNewMall, kUnknown };

struct ShopInfo {
  int number;
  ShopLayout layout;
  std::string_view charset;  // "gbk" or "utf-8"
  bool charset_in_header;    // declared in the Content-Type header
  bool charset_in_meta;      // declared in a <meta> tag (neither: undeclared GBK)
  bool second_pager_form;    // <b class="ui-page-s-len"> instead of <span class="page-info">
  bool empty;                // sells nothing
  int failing_page;          // this page answers HTTP 500 (0: none)
};

// Items on one listing page.
inline constexpr int kShopItemsPerPage = 10;

// shop1 to shop8: the four layouts in GBK (1-4), a UTF-8 shop (5), an empty shop (6), a shop in an
// unknown layout (7) and a shop whose second page fails (8).
const std::vector<ShopInfo>& Shops();

// "shopN.localhost"; 0 for a name that is no shop.
std::string ShopHostName(int shop);
int ShopNumberOfHost(std::string_view host);

// One entry of a listing as the page shows it.
struct ListingEntry {
  std::string number;
  std::string name;  // the item's title
  std::string price;
};

// The item numbers of the shop (category 0) or of one of its categories, in listing order.
std::vector<std::string> ShopEntryNumbers(int shop, int category, int shop_items);

// The entry of an item number: its title and price.
ListingEntry EntryOf(uint64_t seed, int port, const std::string& number);

// The entries of the shop (category 0) or of one of its categories, in listing order, over all
// pages. `shop_items` is the number of items of a whole shop.
std::vector<ListingEntry> ShopEntries(uint64_t seed, int port, int shop, int category,
                                      int shop_items);

// Item numbers of the recommendations placed outside the item area of the shop's pages.
std::vector<std::string> DecoyNumbers(int shop);

// One rendered listing page (UTF-8 text) in a layout, for the pages served here and for
// benchmarks. `entries` are the page's own items; `total_items` and `total_pages` are what the
// page announces; item links point at item_host (mall_host for the new mall layout).
struct ListingPageView {
  ShopLayout layout = ShopLayout::kPlain;
  std::string shop_name;
  std::vector<ListingEntry> entries;
  std::vector<ListingEntry> decoys;
  int page = 1;
  int total_pages = 1;
  int total_items = 0;
  bool second_pager_form = false;
  std::string meta_charset;  // "" = no <meta> declaration
  std::string item_host;
  std::string mall_host;
  std::string item_details;  // more markup after each item (ratings, shipping, ...), may be ""
};
std::string RenderListingPage(const ListingPageView& view);

struct ShopAnswer {
  int status = 404;
  std::string body;  // the page's bytes in the shop's charset
  std::string content_type;
};

// The answer of shop `shop` to GET `path` with the query parameters.
ShopAnswer ServeShopPage(uint64_t seed, int port, int shop, int shop_items, std::string_view path,
                         const std::multimap<std::string, std::string>& params);

}  // namespace corvane::sandbox
