/*
 * Answers requests for the listing pages of the simulated shops. Everything follows from a
 * constant shop table, the seed and the request, so nothing is kept between calls. ServeShopPage
 * finds the shop, reads category and page number, computes the matching item numbers and generates
 * titles and prices just for the page asked for. It puts these into a ListingPageView, which
 * RenderListingPage turns into UTF-8 HTML with AppendItem writing each item in the shop's layout.
 * The finished text is converted to GBK last, unless the shop uses UTF-8.
 */
#include "sandbox/shop_pages.h"

#include <charconv>

#include "base/encoding.h"
#include "sandbox/item_generator.h"
#include "sandbox/sandbox.h"

namespace corvane::sandbox {
namespace {

constexpr std::string_view kShopSuffix = ".localhost";
// Indexed by shop number minus 1, so it needs one name for each row of kShops, in the same order.
constexpr std::string_view kShopNames[] = {"晨光家居旗舰店", "悦动运动专营店", "小鹿母婴店",
                                           "天猫电器城",     "青木书屋",       "空空小铺",
                                           "老街杂货",       "海风服饰"};

// Numbers must run from 1 without gaps to match kShopNames. A failing page of 0 means none,
// because page numbers start at 1.
const std::vector<ShopInfo> kShops = {
    // number, layout, charset, in header, in meta, second pager form, empty, failing page
    {1, ShopLayout::kPlain, "gbk", false, true, false, false, 0},
    {2, ShopLayout::kWangpu, "gbk", true, false, true, false, 0},
    {3, ShopLayout::kStreet, "gbk", false, false, false, false, 0},
    {4, ShopLayout::kNewMall, "gbk", true, true, true, false, 0},
    {5, ShopLayout::kWangpu, "utf-8", false, true, false, false, 0},
    {6, ShopLayout::kPlain, "gbk", false, true, false, true, 0},
    {7, ShopLayout::kUnknown, "gbk", false, true, false, false, 0},
    {8, ShopLayout::kPlain, "gbk", true, true, true, false, 2},
};

// Escapes only the double quote, the character that would end the attribute the text is placed in;
// everything else passes unchanged.
std::string AttributeText(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '"') {
      out += "&quot;";
    } else {
      out += c;
    }
  }
  return out;
}

// The whole text must be a number that fits an int: "", "12a" and an overflowing value all give
// the fallback. A negative number is accepted, so callers have to deal with it.
int ParseNumber(std::string_view text, int fallback) {
  int value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return fallback;
  return value;
}

// The pointer leads into the constant table and stays valid; an unknown number gives nullptr.
const ShopInfo* FindShop(int shop) {
  for (const ShopInfo& info : kShops) {
    if (info.number == shop) return &info;
  }
  return nullptr;
}

// The items of one layout. The line breaks of the plain layout are single line feeds, which its
// item and price patterns expect.
void AppendItem(ShopLayout layout, const ListingEntry& e, const ListingPageView& view,
                std::string* out) {
  const std::string item = "http://" + view.item_host + "/item.htm?id=" + e.number;
  switch (layout) {
    case ShopLayout::kPlain:
      *out += "<div class=\"item\">\n<div class=\"pic\"><a href=\"" + item +
              "&amp;spm=a1z10.3\" target=\"_blank\"><img src=\"//img.localhost/s/" + e.number +
              ".jpg\" alt=\"\"></a></div>\n<a target=\"_blank\" href=\"" + item +
              "&amp;spm=a1z10.3-c\" class=\"permalink\" style=\"\">\n" + e.name +
              "\n          </a>\n<div class=\"price\"><s>&yen;</s><strong>" + e.price +
              "</strong>\n</div>\n<div class=\"sales\">最近成交 12 笔</div>\n</div>\n";
      break;
    case ShopLayout::kWangpu:
      *out += "<dl class=\"item\">\r\n<dt class=\"photo\"><a href=\"" + item +
              "\" target=\"_blank\"><img src=\"//img.localhost/s/" + e.number +
              ".jpg\"></a></dt>\r\n<dd class=\"detail\">\r\n<a class=\"item-name\" href=\"" + item +
              "\" target=\"_blank\">" + e.name +
              "</a>\r\n<div class=\"cprice-area\"><span class=\"symbol\">&yen;</span>"
              "<span class=\"c-price\">" +
              e.price + "</span></div>\r\n</dd>\r\n</dl>\r\n";
      break;
    // The name appears only inside the title attribute in this layout, hence AttributeText.
    case ShopLayout::kStreet:
      *out += "<li class=\"item\">\r\n<a title=\"" + AttributeText(e.name) + "\"  href=\"" + item +
              "\" target=\"_blank\"><img src=\"//img.localhost/s/" + e.number +
              ".jpg\"></a>\r\n<div class=\"price\">价格：<strong>" + e.price +
              " 元</strong></div>\r\n</li>\r\n";
      break;
    // Links go to the mall host and leave out the scheme, so `item` is not used here.
    case ShopLayout::kNewMall:
      *out += "<dl class=\"item\" data-id=\"" + e.number +
              "\">\r\n<dd class=\"detail\"><a class=\"item-name\" data-spm-anchor-id=\"a1z10.3\" "
              "href=\"//" +
              view.mall_host + "/item.htm?id=" + e.number + "&amp;rn=7f3a\" target=\"_blank\">" +
              e.name + "</a>\r\n<div class=\"cprice-area\"><span class=\"c-price\">" + e.price +
              "</span></div></dd>\r\n</dl>\r\n";
      break;
    case ShopLayout::kUnknown:
      *out += "<li class=\"goods\"><a class=\"goods-link\" href=\"" + item + "\">" + e.name +
              "</a><em class=\"goods-price\">" + e.price + "</em></li>\r\n";
      break;
  }
}

}  // namespace

const std::vector<ShopInfo>& Shops() { return kShops; }

std::string ShopHostName(int shop) {
  return "shop" + std::to_string(shop) + std::string(kShopSuffix);
}

// The host must come without a port, or the suffix does not match. For "shop3.localhost", 15
// characters minus 4 and 10 leaves the one digit "3". "shop.localhost" leaves nothing and gives 0,
// as does a number that is not in the table.
int ShopNumberOfHost(std::string_view host) {
  if (!host.starts_with("shop") || !host.ends_with(kShopSuffix)) return 0;
  const std::string_view digits = host.substr(4, host.size() - 4 - kShopSuffix.size());
  const int shop = ParseNumber(digits, 0);
  return FindShop(shop) != nullptr ? shop : 0;
}

std::vector<std::string> ShopEntryNumbers(int shop, int category, int shop_items) {
  const ShopInfo* info = FindShop(shop);
  std::vector<std::string> numbers;
  if (info == nullptr || info->empty) return numbers;
  // Slot 0 is the whole shop, slots 1 and 2 its two categories. For shop 3, category 301 is slot
  // 1, 302 is slot 2, and both 0 and 300 mean everything; 303 or a category of another shop gives
  // an empty list.
  const int slot = category == 0 ? 0 : category - shop * 100;
  if (slot < 0 || slot > 2) return numbers;
  // Each shop starts 100000 numbers after the one before: shop 3 begins at 5300300000.
  long long number = 5300000000LL + shop * 100000LL;
  // `number` advances on every turn but `i` only for a kept number, so skipping one ending in 404
  // does not shorten the shop.
  for (int i = 0; i < shop_items; ++number) {
    std::string id = std::to_string(number);
    if (id.ends_with("404")) continue;  // the simulator's missing items
    // Even positions belong to slot 1 and odd ones to slot 2, so 30 items split into 15 and 15.
    if (slot == 0 || i % 2 == slot - 1) numbers.push_back(std::move(id));
    ++i;
  }
  return numbers;
}

ListingEntry EntryOf(uint64_t seed, int port, const std::string& number) {
  const GeneratedItem item = GenerateItem(seed, number, port);
  return {number, item.title, item.price};
}

// Generates every item of the category, without paging.
std::vector<ListingEntry> ShopEntries(uint64_t seed, int port, int shop, int category,
                                      int shop_items) {
  std::vector<ListingEntry> entries;
  for (const std::string& number : ShopEntryNumbers(shop, category, shop_items)) {
    entries.push_back(EntryOf(seed, port, number));
  }
  return entries;
}

// These lie far above the shops' own numbers: shop 2 gets 5999000201 to 5999000203. A
// recommendation read as a listed item can therefore be recognised by its number.
std::vector<std::string> DecoyNumbers(int shop) {
  std::vector<std::string> numbers;
  for (int j = 1; j <= 3; ++j) numbers.push_back(std::to_string(5999000000LL + shop * 100 + j));
  return numbers;
}

// The result is UTF-8 whatever charset the view announces; the caller converts it.
std::string RenderListingPage(const ListingPageView& view) {
  const std::string nl = view.layout == ShopLayout::kPlain ? "\n" : "\r\n";
  std::string page = "<!DOCTYPE html>" + nl + "<html>" + nl + "<head>" + nl;
  if (!view.meta_charset.empty()) {
    page += "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=" + view.meta_charset +
            "\" />" + nl;
  }
  page += "<title>" + view.shop_name + " - 宝贝搜索</title>" + nl +
          "<link rel=\"stylesheet\" href=\"//assets.localhost/shop.css\">" + nl + "</head>" + nl +
          "<body>" + nl + "<div id=\"header\"><a class=\"shop-name\" href=\"/\">" + view.shop_name +
          "</a> <a target=\"_blank\" href=\"/search.htm?search=y\">全部宝贝</a></div>" + nl;
  // Recommendations before the item area, in the layout's own form.
  page += "<div class=\"sidebar\"><h4>掌柜推荐</h4>" + nl;
  // Decoys use the same markup as real items, so only the surrounding block tells them apart. The
  // first goes here and the rest after the item area.
  if (!view.decoys.empty()) AppendItem(view.layout, view.decoys.front(), view, &page);
  page += "</div>" + nl;
  page += "<div class=\"search-result\">共搜索到<span>" + std::to_string(view.total_items) +
          "</span>个符合条件的商品。</div>" + nl;
  // An empty listing has neither this page counter nor the pagination block further down.
  if (view.total_items > 0) {
    const std::string pager = std::to_string(view.page) + "/" + std::to_string(view.total_pages);
    page += view.second_pager_form
                ? "<div class=\"ui-page-s\"><b class=\"ui-page-s-len\">" + pager + "</b></div>" + nl
                : "<div class=\"pagination-mini\"><span class=\"page-info\">" + pager +
                      "</span></div>" + nl;
  }
  page +=
      "<div class=\"filter\">排序：<a href=\"?orderType=hotsell_desc\">销量</a> "
      "<a href=\"?orderType=price_asc\">价格</a> <a href=\"?orderType=newOn_desc\">新品</a></div>" +
      nl + "<div class=\"item-list\">" + nl;
  for (const ListingEntry& entry : view.entries) {
    AppendItem(view.layout, entry, view, &page);
    // Added after listed items only, not after decoys.
    page += view.item_details;
  }
  page += "</div>" + nl;
  if (view.total_items > 0) {
    page += "<div class=\"pagination\">";
    // The last page has no next link, and neither has a page past the end.
    if (view.page < view.total_pages) {
      page +=
          "<a class=\"next\" href=\"?pageNum=" + std::to_string(view.page + 1) + "\">下一页</a> ";
    }
    page += "共" + std::to_string(view.total_pages) +
            "页，到第<input type=\"text\" name=\"pageNum\" size=\"3\">页 "
            "<button type=\"submit\">确定</button></div>" +
            nl;
  }
  // Recommendations after the item area.
  page += "<div class=\"recommend\"><h4>看了又看</h4>" + nl;
  for (size_t i = 1; i < view.decoys.size(); ++i)
    AppendItem(view.layout, view.decoys[i], view, &page);
  page += "</div>" + nl + "</body>" + nl + "</html>" + nl;
  return page;
}

// An unknown shop or path returns the ShopAnswer as constructed. An unknown category or a page
// past the end is still answered with status 200 and a listing without items.
ShopAnswer ServeShopPage(uint64_t seed, int port, int shop, int shop_items, std::string_view path,
                         const std::multimap<std::string, std::string>& params) {
  ShopAnswer answer;
  const ShopInfo* info = FindShop(shop);
  if (info == nullptr) return answer;
  // A missing parameter and an empty one look the same to the code below.
  const auto param = [&params](const char* name) -> std::string {
    const auto it = params.find(name);
    return it == params.end() ? std::string() : it->second;
  };
  int category = 0;
  if (path.starts_with("/category-") && path.ends_with(".htm")) {
    // "/category-" has 10 characters and ".htm" 4, so "/category-301.htm" leaves "301". Text that
    // is not a number becomes -1, which matches no category.
    category = ParseNumber(path.substr(10, path.size() - 14), -1);
  } else if (path != "/search.htm") {
    return answer;
  }
  // A query parameter overrides the category in the path, and the later name wins: cat over catId
  // over scid.
  for (const char* name : {"scid", "catId", "cat"}) {
    if (!param(name).empty()) category = ParseNumber(param(name), -1);
  }
  // A missing or unreadable page number means page 1, and zero or a negative one is raised to 1.
  const int page = std::max(1, ParseNumber(param("pageNum"), 1));
  // Checked before the items are computed, so the page fails for every category: page 2 of shop 8
  // always answers 500.
  if (page == info->failing_page) {
    answer.status = 500;
    answer.body = "Internal Server Error";
    answer.content_type = "text/plain";
    return answer;
  }

  const std::string port_text = ":" + std::to_string(port);
  const std::vector<std::string> all =
      category < 0 ? std::vector<std::string>() : ShopEntryNumbers(shop, category, shop_items);
  ListingPageView view;
  view.layout = info->layout;
  view.shop_name = std::string(kShopNames[shop - 1]);
  view.total_items = static_cast<int>(all.size());
  // Rounds up: at 10 items a page, 31 items need (31 + 9) / 10 = 4 pages, and no items give 0.
  view.total_pages = (view.total_items + kShopItemsPerPage - 1) / kShopItemsPerPage;
  view.page = page;
  view.second_pager_form = info->second_pager_form;
  // Header and meta tag announce the charset independently. Shop 3 does neither, although its body
  // is GBK.
  view.meta_charset = info->charset_in_meta ? std::string(info->charset) : std::string();
  view.item_host = std::string(kItemHost) + port_text;
  view.mall_host = std::string(kMallHost) + port_text;
  // Page 4 of 31 items starts at index 30 and holds one entry; a start past the end skips the
  // loop.
  const size_t first = static_cast<size_t>(page - 1) * kShopItemsPerPage;
  for (size_t i = first; i < all.size() && i < first + kShopItemsPerPage; ++i) {
    view.entries.push_back(EntryOf(seed, port, all[i]));
  }
  for (const std::string& number : DecoyNumbers(shop)) {
    // Decoys get a fixed price and a name ending in the last digit of their number, without
    // generating an item.
    view.decoys.push_back({number, "推荐宝贝" + number.substr(number.size() - 1), "9.90"});
  }
  const std::string text = RenderListingPage(view);
  const bool utf8 = info->charset == "utf-8";
  answer.status = 200;
  // Converted as a whole after rendering, so the markup and the item names share one encoding.
  answer.body = utf8 ? text : Utf8ToGbk(text);
  answer.content_type = info->charset_in_header ? "text/html; charset=" + std::string(info->charset)
                                                : std::string("text/html");
  return answer;
}

}  // namespace corvane::sandbox
