#pragma once

// The rules of collection that are pure functions of text: which scheme and host an address
// gives, which shop or category listing an address stands for, the address a page is fetched
// from and listed under, the addresses of a listing's pages, and what an item page and a
// listing's first page say (the item's number and title; the result count and the number of
// pages). ItemCollector and the listing threads fetch the pages and apply these rules; nothing
// here fetches, logs or keeps state. Stateless; safe from any thread.

#include <optional>
#include <string>
#include <string_view>

#include "collect/address_mode.h"
#include "collect/listing_job.h"

namespace corvane {

// Listings announcing more pages than this read this many.
inline constexpr int kMaxListingPages = 10000;

// The scheme an address asks for, in small letters: "http" or "https"; "http" for an address
// without one (as a seller copies it from a page, "shop123.taobao.com/…"); "" for any other
// scheme, which collection does not read.
std::string SchemeOfAddress(std::string_view address);

// The host (with its port) of the address, trimmed: after the scheme's "://" (or from the
// start, without one) up to the first "/", "?" or "#". Empty when there is none, when the scheme
// is one collection does not read, or when the text there is no host name (labels of ASCII
// letters, digits, "-" and "_" joined by dots, or an IPv6 literal in brackets, then at most a
// ":" and a port): a word with blanks, Chinese text or the address box's hint names no page, so
// it is a wrong address, not a page that could not be read.
std::string HostOfAddress(std::string_view address);

// The address as fetched and listed: as typed when it names its scheme, otherwise trimmed and
// over http.
std::string AddressWithScheme(std::string_view address);

// The category of a category listing's address: CategoryKind and CategoryKey of a ListingTarget
// (kind 0 and an empty key when the address names none). The tests run in order, a later match
// overriding an earlier one: "scid=" (kind 1), "catId=" (kind 2), "category-" (kind 2),
// "searcy_type" or "categoryp" (kind 3), both "category-" and "scid=" (kind 3).
ListingTarget CategoryOfAddress(std::string_view address);

// The shop listing a shop address stands for: its scheme and host, no category and no pages yet.
// nullopt when the address names no host collection reads, or names the host of the
// marketplace's or the mall's item pages (an item's address is no shop).
std::optional<ListingTarget> ShopListingOfAddress(std::string_view address,
                                                  std::string_view item_host,
                                                  std::string_view mall_host);

// The category listing a category address stands for: its category (CategoryOfAddress), scheme
// and host, no pages yet. nullopt when the address names no category or no host collection
// reads.
std::optional<ListingTarget> CategoryListingOfAddress(std::string_view address);

// The shop's search page, the first page of its listing.
std::string ShopSearchAddress(const ListingTarget& shop);

// The address of listing page `page` for the mode and the listing, over the listing's scheme;
// nullopt when the mode is neither shop nor category, or the category kind is unknown (the mode
// was changed while the threads ran), and nothing is fetched. A whole-address category (kind 3)
// drops its own "pageNum=" parameter and "#" fragment first, so that every page differs.
std::optional<std::string> ListingPageAddress(AddressMode mode, const ListingTarget& target,
                                              int page);

// What an item's page says about the item.
struct ItemPage {
  std::string number;  // as the page writes it
  std::string title;   // the page's <title>, as written
};

// The item's number (from a script's itemId:"N", or itemId:'N', or the hidden item_id field,
// the first form that gives a number) and the page's title; nullopt when either is missing or
// blank, which makes the address no item's.
std::optional<ItemPage> ReadItemPage(std::string_view page);

// What a listing's first page says about the listing's size.
struct ListingSize {
  std::string found;      // the result count as the page writes it, trimmed; "" when none
  std::string last_page;  // the pager's text after its last "/", as written; "" when none
  // The pager names a number of pages (a leading number other than 0); without one the
  // listing yields nothing.
  bool has_pages = false;
  int page_count = 0;  // that number, whole, within 0 and kMaxListingPages
};

ListingSize ReadListingSize(std::string_view first_page);

}  // namespace corvane
