#pragma once

// ItemCollector runs "添加到列表": it turns an address into list entries by the address mode —
// one item's page, or a shop's or a shop category's listing read page by page by five listing
// threads. The front end owns it together with the list and the log it reports to. AddToList may
// be called from any thread and returns at once: the work runs on threads of the collector's own,
// never on the caller's, and the caller may wait for it (the CLI does) or not (the window).
// Destroying the collector waits for every thread it started.

#include <future>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "collect/address_mode.h"
#include "collect/collect_environment.h"
#include "collect/listing_job.h"

namespace corvane {

// How an address was taken.
enum class AddOutcome {
  kIgnored,        // a blank address or no mode: nothing was done or logged
  kNotRecognised,  // the address says no item, shop or category (the log line says which)
  kRecognised,     // the item was looked for, or the listing was read (maybe yielding nothing)
};

// Listings announcing more pages than this read this many.
inline constexpr int kMaxListingPages = 10000;

// The category of a category listing's address: CategoryKind and CategoryKey of a ListingTarget
// (kind 0 and an empty key when the address names none). The tests run in order, a later match
// overriding an earlier one: "scid=" (kind 1), "catId=" (kind 2), "category-" (kind 2),
// "searcy_type" or "categoryp" (kind 3), both "category-" and "scid=" (kind 3).
ListingTarget CategoryOfAddress(std::string_view address);

class ItemCollector {
 public:
  explicit ItemCollector(CollectEnvironment environment);
  ~ItemCollector();
  ItemCollector(const ItemCollector&) = delete;
  ItemCollector& operator=(const ItemCollector&) = delete;

  // Adds what the address shows, as the mode says. `address` is the address box's text as typed.
  // A shop or category listing replaces the current one: threads of an earlier listing still
  // running go on with pages of the new one. The future is ready once this call's work and the
  // listing threads it started have ended.
  std::shared_future<AddOutcome> AddToList(std::string address, AddressMode mode);

  // Waits until every thread the collector started has ended.
  void WaitUntilIdle();

  // The current listing's pages claimed, read and announced.
  const ListingJob& job() const { return job_; }

 private:
  struct Run {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };

  AddOutcome RunAddToList(const std::string& address, AddressMode mode);
  AddOutcome AddItem(const std::string& address);
  AddOutcome AddShop(const std::string& address);
  AddOutcome AddCategory(const std::string& address);
  // Announces the listing's size from its first page and, when it has pages, reads them with
  // five listing threads and waits for them.
  void ReadListing(const std::string& page, ListingTarget target, std::string_view not_found);

  const CollectEnvironment environment_;
  ListingJob job_;
  std::mutex mutex_;
  std::list<Run> runs_;  // protected by mutex_
};

}  // namespace corvane
