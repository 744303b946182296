#include "collect/address.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "base/ascii_text.h"
#include "text/text_between.h"

namespace corvane {
namespace {

constexpr std::string_view kSchemeSeparator = "://";

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

std::string Trimmed(std::string_view text) {
  return std::string(TrimBlanks(text, kAsciiWhiteSpace));
}

bool IsBlank(std::string_view text) { return IsBlankText(text, kAsciiWhiteSpace); }

// The value of a number written at the start of the text (after blanks), 0 when there is none.
double LeadingNumber(std::string_view text) {
  text = TrimBlanks(text, kAsciiWhiteSpace);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0;
  const auto result =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  if (result.ec != std::errc() || !std::isfinite(value)) return 0;
  return value;
}

// The whole-address category listing without its "#" fragment and without every "pageNum="
// parameter (with the "&" that joined it).
std::string WithoutPageNumber(std::string address) {
  address = address.substr(0, address.find('#'));
  constexpr std::string_view kParameter = "pageNum=";
  size_t at = address.find(kParameter);
  while (at != std::string::npos) {
    if (at > 0 && (address[at - 1] == '&' || address[at - 1] == '?')) {
      size_t end = address.find('&', at);
      if (end != std::string::npos) {
        address.erase(at, end + 1 - at);  // "pageNum=3&" of "?pageNum=3&x" or "&pageNum=3&x"
      } else if (address[at - 1] == '&') {
        address.erase(at - 1);  // "&pageNum=3" at the end
      } else {
        address.erase(at);  // "?pageNum=3" as the only parameter leaves the "?"
      }
      at = address.find(kParameter, at > 0 ? at - 1 : 0);
    } else {
      at = address.find(kParameter, at + kParameter.size());
    }
  }
  return address;
}

// A host as an address can name one: labels of ASCII letters, digits, "-" and "_" joined by
// single dots, or an IPv6 literal in brackets, then at most a ":" and a port of digits. Text a
// seller did not mean as an address (a word with spaces, Chinese text, the box's hint) names
// none, and fetching it would only report a failed page for what is a wrong address.
bool IsHostName(std::string_view host) {
  constexpr std::string_view kDigits = "0123456789";
  const bool literal = host.starts_with('[');
  const size_t colon = literal ? host.find("]:") : host.rfind(':');
  if (colon != std::string_view::npos) {
    const std::string_view port = host.substr(colon + (literal ? 2 : 1));
    if (port.empty() || port.size() > 5 || port.find_first_not_of(kDigits) != port.npos) {
      return false;
    }
    host = host.substr(0, literal ? colon + 1 : colon);
  }
  if (literal) {
    return host.size() > 2 && host.ends_with(']') &&
           host.substr(1, host.size() - 2).find_first_not_of("0123456789abcdefABCDEF:.") ==
               std::string_view::npos;
  }
  constexpr std::string_view kHostBytes =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_.";
  return !host.empty() && !host.starts_with('.') && host.find("..") == host.npos &&
         host.find_first_not_of(kHostBytes) == host.npos;
}

}  // namespace

std::string SchemeOfAddress(std::string_view address) {
  address = TrimBlanks(address, kAsciiWhiteSpace);
  const size_t separator = address.find(kSchemeSeparator);
  if (separator == std::string_view::npos) return "http";
  const std::string scheme = AsciiLowerCopy(address.substr(0, separator));
  return scheme == "http" || scheme == "https" ? scheme : std::string();
}

std::string HostOfAddress(std::string_view address) {
  address = TrimBlanks(address, kAsciiWhiteSpace);
  if (SchemeOfAddress(address).empty()) return {};
  const size_t separator = address.find(kSchemeSeparator);
  if (separator != std::string_view::npos) {
    address.remove_prefix(separator + kSchemeSeparator.size());
  }
  std::string host = Trimmed(address.substr(0, address.find_first_of("/?#")));
  return IsHostName(host) ? host : std::string();
}

std::string AddressWithScheme(std::string_view address) {
  const std::string_view trimmed = TrimBlanks(address, kAsciiWhiteSpace);
  if (trimmed.find(kSchemeSeparator) != std::string_view::npos) return std::string(address);
  return "http://" + std::string(trimmed);
}

ListingTarget CategoryOfAddress(std::string_view address) {
  ListingTarget target;
  if (Contains(address, "scid=")) {
    target.CategoryKind = CategorySource::kScid;
    target.CategoryKey = Trimmed(TextBetween(address, "&scid=", "&"));
  }
  if (Contains(address, "catId=")) {
    target.CategoryKind = CategorySource::kCatId;
    target.CategoryKey = Trimmed(TextBetween(address, "&catId=", "&"));
  }
  if (Contains(address, "category-")) {
    target.CategoryKind = CategorySource::kCatId;
    target.CategoryKey = Trimmed(TextBetween(address, "category-", "."));
  }
  if (Contains(address, "searcy_type") || Contains(address, "categoryp")) {
    target.CategoryKind = CategorySource::kWholeAddress;
    target.CategoryKey = Trimmed(address);
  }
  if (Contains(address, "category-") && Contains(address, "scid=")) {
    target.CategoryKind = CategorySource::kWholeAddress;
    target.CategoryKey = Trimmed(address);
  }
  return target;
}

std::optional<ListingTarget> ShopListingOfAddress(std::string_view address,
                                                  std::string_view item_host,
                                                  std::string_view mall_host) {
  ListingTarget target;
  target.Scheme = SchemeOfAddress(address);
  target.ShopHost = HostOfAddress(address);
  if (target.ShopHost.empty() || target.ShopHost == item_host || target.ShopHost == mall_host) {
    return std::nullopt;
  }
  return target;
}

std::optional<ListingTarget> CategoryListingOfAddress(std::string_view address) {
  ListingTarget target = CategoryOfAddress(address);
  target.Scheme = SchemeOfAddress(address);
  target.ShopHost = HostOfAddress(address);
  if (target.CategoryKey.empty() || target.ShopHost.empty()) return std::nullopt;
  return target;
}

std::string ShopSearchAddress(const ListingTarget& shop) {
  return shop.Scheme + "://" + shop.ShopHost + "/search.htm?search=y";
}

std::optional<std::string> ListingPageAddress(AddressMode mode, const ListingTarget& target,
                                              int page) {
  const std::string number = std::to_string(page);
  const std::string shop = target.Scheme + "://" + target.ShopHost;
  if (mode == AddressMode::kShop) return shop + "/search.htm?&pageNum=" + number;
  if (mode != AddressMode::kCategory) return std::nullopt;
  switch (target.CategoryKind) {
    case CategorySource::kScid:
      return shop + "/search.htm?&search=y&scid=" + target.CategoryKey +
             "&viewType=grid&orderType=_hotsell&pageNum=" + number;
    case CategorySource::kCatId:
      return shop + "/search.htm?&search=y&catId=" + target.CategoryKey +
             "&viewType=grid&orderType=_hotsell&pageNum=" + number;
    case CategorySource::kWholeAddress: {
      std::string base = WithoutPageNumber(target.CategoryKey);
      if (base.find("://") == std::string::npos) base = target.Scheme + "://" + base;
      const bool query = base.find('?') != std::string::npos;
      const bool joined = base.ends_with('?') || base.ends_with('&');
      return base + (joined ? "" : query ? "&" : "?") + "pageNum=" + number + "#anchor";
    }
    case CategorySource::kNone:
      break;
  }
  return std::nullopt;
}

std::optional<ItemPage> ReadItemPage(std::string_view page) {
  ItemPage item;
  item.number = TextBetween(page, "itemId:\"", "\",");
  if (IsBlank(item.number)) item.number = TextBetween(page, "itemId:'", "',");
  if (IsBlank(item.number)) item.number = TextBetween(page, "item_id\" value=\"", "\"/>");
  if (IsBlank(item.number)) return std::nullopt;
  item.title = TextBetween(page, "<title>", "</title>");
  if (item.title.empty()) item.title = TextBetween(page, "<title >", "</title>");
  if (IsBlank(item.title)) return std::nullopt;
  return item;
}

ListingSize ReadListingSize(std::string_view first_page) {
  ListingSize size;
  size.found = Trimmed(TextBetween(first_page, "共搜索到<span>", "</span>个符合条件的商品。"));
  std::string pager = TextBetween(first_page, "<span class=\"page-info\">", "</span>");
  if (pager.empty()) pager = TextBetween(first_page, "<b class=\"ui-page-s-len\">", "</b>");
  size.last_page = TextAfterLast(pager, "/");
  const double pages = LeadingNumber(size.last_page);
  size.has_pages = std::fabs(pages) > 1e-7;
  if (size.has_pages) {
    size.page_count = static_cast<int>(std::clamp(pages, 0.0, double{kMaxListingPages}));
  }
  return size;
}

}  // namespace corvane
