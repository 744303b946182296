#pragma once

// ItemCollector runs "添加到列表": it turns an address into list entries by the address mode —
// one item's page, or a shop's or a shop category's listing read page by page by five listing
// threads. The front end owns it together with the list and the log it reports to. AddToList may
// be called from any thread and returns at once: the work runs on threads of the collector's own,
// never on the caller's, and the caller may wait for it (the CLI does) or not (the window).
// Cancel ends every run within about a second (requests in flight are aborted, listing threads
// stop between pages); destroying the collector cancels and then waits for every thread it
// started, so a front end can end at any time without waiting for a slow shop.
// An item whose number is listed already is never added again, whoever adds it. What an address
// and a page say is decided by the pure rules of collect/address.h.

#include <future>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/mutex.h"
#include "collect/address.h"
#include "collect/address_mode.h"
#include "collect/collect_environment.h"
#include "collect/listing_job.h"

namespace corvane {

class CancelToken;

// How an address was taken.
enum class AddOutcome {
  kIgnored,        // a blank address or no mode: nothing was done or logged
  kNotRecognised,  // the address says no item, shop or category (the log line says which)
  kRecognised,     // the item was looked for, or the listing was read (maybe yielding nothing)
};

// Everything one "添加到列表" came to, for a front end that words it (the CLI's exit status).
struct CollectResult {
  AddOutcome outcome = AddOutcome::kIgnored;
  // The address's own page (the item page, or the first listing page) could not be read:
  // nothing was added. `failure` says why.
  bool address_page_failed = false;
  std::string failure;
  std::vector<int> failed_pages;  // listing pages that could not be read, ascending
  int added = 0;                  // entries appended to the list
  int duplicates = 0;             // items left out because their number was listed already
  bool cancelled = false;         // Cancel (or the destructor) ended the run
};

class ItemCollector {
 public:
  explicit ItemCollector(CollectEnvironment environment);
  // Cancels every run and waits for the collector's threads.
  ~ItemCollector();
  ItemCollector(const ItemCollector&) = delete;
  ItemCollector& operator=(const ItemCollector&) = delete;

  // Adds what the address shows, as the mode says. `address` is the address box's text as typed.
  // A shop or category listing replaces the current one: threads of an earlier listing still
  // running go on with pages of the new one. The future is ready once this call's work and the
  // listing threads it started have ended.
  std::shared_future<AddOutcome> AddToList(std::string address, AddressMode mode);

  // AddToList with everything the run came to.
  std::shared_future<CollectResult> Collect(std::string address, AddressMode mode);

  // Ends every run started so far within about a second: requests in flight are aborted and
  // listing threads stop before their next page; their futures become ready (cancelled). Runs
  // started afterwards are not affected. Safe from any thread, also from a log subscriber.
  void Cancel();

  // Waits until every thread the collector started has ended.
  void WaitUntilIdle();

  // The current listing's pages claimed, read and announced.
  const ListingJob& job() const { return job_; }

 private:
  struct Run {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  using Done = std::function<void(CollectResult)>;

  void Launch(std::string address, AddressMode mode, Done done);
  CollectResult RunAddToList(const std::string& address, AddressMode mode,
                             const CancelToken& cancel);
  CollectResult AddItem(const std::string& address, const CancelToken& cancel);
  CollectResult AddShop(const std::string& address, const CancelToken& cancel);
  CollectResult AddCategory(const std::string& address, const CancelToken& cancel);
  // Announces the listing's size from its first page and, when it has pages, reads them with
  // five listing threads and waits for them.
  void ReadListing(const std::string& page, ListingTarget target, std::string_view not_found,
                   const CancelToken& cancel, CollectResult* result);

  const CollectEnvironment environment_;
  ListingJob job_;
  Mutex mutex_;
  std::list<Run> runs_ GUARDED_BY(mutex_);
  std::shared_ptr<CancelToken> cancel_ GUARDED_BY(mutex_);  // the token of new runs
};

}  // namespace corvane
