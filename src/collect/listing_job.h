#pragma once

// ListingJob is the one shop or category listing that the listing threads share: what to read
// (the shop's host, the category and the number of pages) and how many pages have been claimed.
// A new listing replaces the current one; threads of an earlier listing that are still running
// then claim pages of the new one. Owned by the ItemCollector; safe from any thread.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/mutex.h"

namespace corvane {

class ListingTally;

// Where a category address names its category, which decides how its pages are addressed.
enum class CategorySource {
  kNone,          // no category recognised
  kScid,          // a number given by "scid="
  kCatId,         // a number given by "catId=" or a "category-N" path
  kWholeAddress,  // the whole address is the category's listing address
};

// What a listing reads; fixed when the listing starts.
struct ListingTarget {
  CategorySource CategoryKind = CategorySource::kNone;
  // The category number (kScid, kCatId) or the whole address (kWholeAddress).
  std::string CategoryKey;
  std::string ShopHost;
  int PageCount = 0;
  std::string Scheme = "http";  // of the shop's pages: the scheme the seller's address gives
  // What the listing's pages yielded, counted by whichever threads read them; may be null.
  std::shared_ptr<ListingTally> tally;
};

// A page a thread has claimed, with the listing it belongs to.
struct PageClaim {
  int page = 0;  // 1-based
  std::shared_ptr<const ListingTarget> target;
  uint32_t generation = 0;  // which listing: see ListingJob::MarkPageRead
};

class ListingJob {
 public:
  // Installs a new listing with no page claimed and no page read.
  void Start(ListingTarget target);

  // Claims the next page of the current listing in one compare-and-exchange, so that no two
  // threads get the same page, no page is skipped and the count never exceeds PageCount.
  // nullopt when every page has been claimed (or no listing was started).
  std::optional<PageClaim> ClaimPage();

  // Counts a claimed page as read, unless a newer listing has started since it was claimed.
  void MarkPageRead(const PageClaim& claim);

  int PagesClaimed() const;
  int PagesRead() const;
  int PageCount() const;
  // True when every page of the current listing has been claimed.
  bool AllPagesClaimed() const;

 private:
  struct Snapshot {
    std::shared_ptr<const ListingTarget> target;
    uint64_t word = 0;
  };
  Snapshot Current() const;

  static uint32_t GenerationOf(uint64_t word) { return static_cast<uint32_t>(word >> 32); }
  static uint32_t ClaimedOf(uint64_t word) { return static_cast<uint32_t>(word); }

  mutable Mutex mutex_;
  std::shared_ptr<const ListingTarget> target_ GUARDED_BY(mutex_);
  // The listing's generation (high 32 bits) and its pages claimed (low 32 bits) in one word, so
  // that a claim can never count against the wrong listing. Stored under mutex_ together with
  // target_; advanced by compare-and-exchange without it.
  std::atomic<uint64_t> claim_word_{0};
  std::atomic<int> pages_read_{0};
};

}  // namespace corvane
