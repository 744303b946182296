#include "collect/address.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace corvane {
namespace {

TEST(AddressTest, SchemeHostAndFetchedAddressOfEachAddressForm) {
  const struct {
    const char* address;
    const char* scheme;  // "": a scheme collection does not read
    const char* host;
    const char* with_scheme;
  } kCases[] = {
      {"https://shop.test/", "https", "shop.test", "https://shop.test/"},
      {" shop.test ", "http", "shop.test", "http://shop.test"},
      {"HTTPS://shop.test:8443?x#y", "https", "shop.test:8443", "HTTPS://shop.test:8443?x#y"},
      {"item.test/item.htm?id=2", "http", "item.test", "http://item.test/item.htm?id=2"},
      {" http://a.test/b ", "http", "a.test", " http://a.test/b "},  // as typed
      {"http:// /", "http", "", "http:// /"},
      {"ftp://a.test/1", "", "", "ftp://a.test/1"},
      {"http://127.0.0.1:8765/x", "http", "127.0.0.1:8765", "http://127.0.0.1:8765/x"},
      {"http://[::1]:81/", "http", "[::1]:81", "http://[::1]:81/"},
      {"shop_1-a.localhost", "http", "shop_1-a.localhost", "http://shop_1-a.localhost"},
      // No host name: the box's hint, words, Chinese text, a bad port or bad dots.
      {"请输入店铺地址", "http", "", "http://请输入店铺地址"},
      {"some shop", "http", "", "http://some shop"},
      {"店铺.taobao.com", "http", "", "http://店铺.taobao.com"},
      {"shop.test:80a/", "http", "", "http://shop.test:80a/"},
      {"shop.test:/", "http", "", "http://shop.test:/"},
      {"shop..test", "http", "", "http://shop..test"},
      {".shop.test", "http", "", "http://.shop.test"},
      {"http://[::1/", "http", "", "http://[::1/"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(SchemeOfAddress(c.address), c.scheme);
    EXPECT_EQ(HostOfAddress(c.address), c.host);
    EXPECT_EQ(AddressWithScheme(c.address), c.with_scheme);
  }
}

TEST(AddressTest, ShopAndCategoryAddressesGiveTheirListing) {
  const struct {
    AddressMode mode;
    const char* address;
    bool recognised;
    const char* scheme;
    const char* host;
    CategorySource kind;
    const char* key;
  } kCases[] = {
      {AddressMode::kShop, "https://shop.test/index.htm", true, "https", "shop.test",
       CategorySource::kNone, ""},
      // The hosts of the item pages and of the mall's are no shops.
      {AddressMode::kShop, "http://item.test/item.htm?id=1", false, "", "", CategorySource::kNone,
       ""},
      {AddressMode::kShop, "mall.test/item.htm?id=1", false, "", "", CategorySource::kNone, ""},
      {AddressMode::kShop, "ftp://shop.test/", false, "", "", CategorySource::kNone, ""},
      {AddressMode::kShop, "http:// /", false, "", "", CategorySource::kNone, ""},
      {AddressMode::kCategory, "shop.test/search.htm?search=y&scid=3&x=1", true, "http",
       "shop.test", CategorySource::kScid, "3"},
      {AddressMode::kCategory, "https://shop.test/category-7.htm", true, "https", "shop.test",
       CategorySource::kCatId, "7"},
      // No key: "scid=" without the "&" before it.
      {AddressMode::kCategory, "http://shop.test/search.htm?scid=1&x", false, "", "",
       CategorySource::kNone, ""},
      {AddressMode::kCategory, "ftp://shop.test/category-7.htm", false, "", "",
       CategorySource::kNone, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.address);
    const std::optional<ListingTarget> target =
        c.mode == AddressMode::kShop ? ShopListingOfAddress(c.address, "item.test", "mall.test")
                                     : CategoryListingOfAddress(c.address);
    ASSERT_EQ(target.has_value(), c.recognised);
    if (!target) continue;
    EXPECT_EQ(target->Scheme, c.scheme);
    EXPECT_EQ(target->ShopHost, c.host);
    EXPECT_EQ(target->CategoryKind, c.kind);
    EXPECT_EQ(target->CategoryKey, c.key);
    EXPECT_EQ(target->PageCount, 0);
  }
  ListingTarget shop;
  shop.Scheme = "https";
  shop.ShopHost = "shop.test:81";
  EXPECT_EQ(ShopSearchAddress(shop), "https://shop.test:81/search.htm?search=y");
}

TEST(AddressTest, CategoryTestsRunInOrderALaterOneOverridingAnEarlierOne) {
  using enum CategorySource;
  const struct {
    const char* address;
    CategorySource kind;
    const char* key;
  } kCases[] = {
      {"http://s/search.htm?search=y&scid=12&x=1", kScid, "12"},
      {"http://s/search.htm?scid=12&x=1", kScid, ""},       // not preceded by "&"
      {"http://s/search.htm?search=y&scid=12", kScid, ""},  // no "&" after it
      {"http://s/search.htm?search=y&catId=34&x", kCatId, "34"},
      {"http://s/category-123.htm", kCatId, "123"},
      {"http://s/category-123.htm?search=y&scid=9&x=1", kWholeAddress,
       "http://s/category-123.htm?search=y&scid=9&x=1"},
      {" http://s/search.htm?searcy_type=item&cat=5 ", kWholeAddress,
       "http://s/search.htm?searcy_type=item&cat=5"},
      {"http://s/categoryp.htm?c=1", kWholeAddress, "http://s/categoryp.htm?c=1"},
      {"http://s/search.htm?search=y&SCID=12&x=1", kNone, ""},  // the tests match case
  };
  for (const auto& c : kCases) {
    const ListingTarget target = CategoryOfAddress(c.address);
    EXPECT_EQ(target.CategoryKind, c.kind) << c.address;
    EXPECT_EQ(target.CategoryKey, c.key) << c.address;
  }
}

TEST(AddressTest, ListingPagesAreAddressedByModeAndCategoryKind) {
  ListingTarget target;
  target.ShopHost = "s.test:81";
  target.CategoryKey = "12";
  EXPECT_EQ(ListingPageAddress(AddressMode::kShop, target, 3),
            "http://s.test:81/search.htm?&pageNum=3");
  target.CategoryKind = CategorySource::kScid;
  EXPECT_EQ(
      ListingPageAddress(AddressMode::kCategory, target, 2),
      "http://s.test:81/search.htm?&search=y&scid=12&viewType=grid&orderType=_hotsell&pageNum=2");
  target.CategoryKind = CategorySource::kCatId;
  EXPECT_EQ(
      ListingPageAddress(AddressMode::kCategory, target, 10),
      "http://s.test:81/search.htm?&search=y&catId=12&viewType=grid&orderType=_hotsell&pageNum=10");
  target.CategoryKind = CategorySource::kWholeAddress;
  const struct {
    const char* key;
    const char* page_2;
  } kWholeAddresses[] = {
      {"http://s/a.htm?searcy_type=1", "http://s/a.htm?searcy_type=1&pageNum=2#anchor"},
      {"https://s/a.htm?searcy_type=1&pageNum=5&x=2#list",
       "https://s/a.htm?searcy_type=1&x=2&pageNum=2#anchor"},
      {"https://s/a.htm?pageNum=5&searcy_type=1&pageNum=6",
       "https://s/a.htm?searcy_type=1&pageNum=2#anchor"},
      {"s/categoryp.htm?xpageNum=1#top", "http://s/categoryp.htm?xpageNum=1&pageNum=2#anchor"},
      {"http://s/categoryp.htm", "http://s/categoryp.htm?pageNum=2#anchor"},
  };
  for (const auto& c : kWholeAddresses) {
    target.CategoryKey = c.key;
    EXPECT_EQ(ListingPageAddress(AddressMode::kCategory, target, 2), c.page_2) << c.key;
  }
  target.Scheme = "https";
  EXPECT_EQ(ListingPageAddress(AddressMode::kShop, target, 3),
            "https://s.test:81/search.htm?&pageNum=3");
  target.CategoryKind = CategorySource::kNone;
  EXPECT_EQ(ListingPageAddress(AddressMode::kCategory, target, 1), std::nullopt);
  EXPECT_EQ(ListingPageAddress(AddressMode::kItem, target, 1), std::nullopt);
  EXPECT_EQ(ListingPageAddress(AddressMode::kNone, target, 1), std::nullopt);
}

TEST(AddressTest, AnItemPageGivesItsNumberAndTitleOrNothing) {
  const struct {
    const char* name;
    std::string page;
    std::optional<ItemPage> item;
  } kCases[] = {
      {"double-quoted script", "<title>杯子</title><script>itemId:\"123\",x</script>",
       ItemPage{"123", "杯子"}},
      {"a blank number falls through to the next form", "<title>碗</title>itemId:\" \",itemId:'4',",
       ItemPage{"4", "碗"}},
      {"hidden field, title as written",
       "<title > 盘 </title><input name=\"item_id\" value=\"7\"/>", ItemPage{"7", " 盘 "}},
      {"no number", "<title>杯</title>", std::nullopt},
      {"a blank title", "itemId:\"5\",<title> </title>", std::nullopt},
      {"no title", "itemId:\"5\",", std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::optional<ItemPage> item = ReadItemPage(c.page);
    ASSERT_EQ(item.has_value(), c.item.has_value());
    if (!item) continue;
    EXPECT_EQ(item->number, c.item->number);
    EXPECT_EQ(item->title, c.item->title);
  }
}

TEST(AddressTest, TheFirstListingPageGivesTheCountAndTheNumberOfPages) {
  const auto first_page = [](const std::string& pager) {
    return "<div>共搜索到<span> 25 </span>个符合条件的商品。</div><span class=\"page-info\">" +
           pager + "</span>";
  };
  const struct {
    std::string page;
    const char* last_page;
    bool has_pages;
    int page_count;
  } kCases[] = {
      {first_page("1/12"), "12", true, 12},
      {first_page("1/ 40 "), " 40 ", true, 40},
      {first_page("1/+3"), "+3", true, 3},
      {first_page("1/2.5"), "2.5", true, 2},
      {first_page("1/0.5"), "0.5", true, 0},  // announced, but no whole page to read
      {first_page("1/-3"), "-3", true, 0},
      {first_page("1/99999"), "99999", true, kMaxListingPages},
      {first_page("1/0"), "0", false, 0},
      {first_page("1/abc"), "abc", false, 0},
      {first_page("3"), "", false, 0},  // no "/"
      {"<b class=\"ui-page-s-len\">1/4</b>", "4", true, 4},
      {"<html>no pager</html>", "", false, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.page);
    const ListingSize size = ReadListingSize(c.page);
    EXPECT_EQ(size.last_page, c.last_page);
    EXPECT_EQ(size.has_pages, c.has_pages);
    EXPECT_EQ(size.page_count, c.page_count);
  }
  EXPECT_EQ(ReadListingSize(kCases[0].page).found, "25");
  EXPECT_EQ(ReadListingSize("<html></html>").found, "");
}

}  // namespace
}  // namespace corvane
