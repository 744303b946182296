#include "collect/listing_job.h"

#include <utility>

namespace corvane {

void ListingJob::Start(ListingTarget target) {
  if (target.PageCount < 0) target.PageCount = 0;
  auto installed = std::make_shared<const ListingTarget>(std::move(target));
  MutexLock lock(&mutex_);
  const uint64_t generation = GenerationOf(claim_word_.load()) + 1;
  target_ = std::move(installed);
  pages_read_.store(0);
  claim_word_.store(generation << 32);
}

ListingJob::Snapshot ListingJob::Current() const {
  MutexLock lock(&mutex_);
  return {target_, claim_word_.load()};
}

std::optional<PageClaim> ListingJob::ClaimPage() {
  while (true) {
    Snapshot now = Current();
    if (now.target == nullptr) return std::nullopt;
    const uint32_t claimed = ClaimedOf(now.word);
    if (claimed >= static_cast<uint32_t>(now.target->PageCount)) return std::nullopt;
    uint64_t expected = now.word;
    // Fails when another claim or Start changed the word since the snapshot; the loop then takes a
    // new one. With 4 pages claimed, success gives page 5.
    if (claim_word_.compare_exchange_strong(expected, now.word + 1)) {
      return PageClaim{static_cast<int>(claimed) + 1, std::move(now.target),
                       GenerationOf(now.word)};
    }
  }
}

void ListingJob::MarkPageRead(const PageClaim& claim) {
  MutexLock lock(&mutex_);
  if (GenerationOf(claim_word_.load()) == claim.generation) pages_read_.fetch_add(1);
}

int ListingJob::PagesClaimed() const { return static_cast<int>(ClaimedOf(claim_word_.load())); }

int ListingJob::PagesRead() const { return pages_read_.load(); }

int ListingJob::PageCount() const {
  MutexLock lock(&mutex_);
  return target_ == nullptr ? 0 : target_->PageCount;
}

bool ListingJob::AllPagesClaimed() const {
  const Snapshot now = Current();
  return now.target != nullptr &&
         ClaimedOf(now.word) == static_cast<uint32_t>(now.target->PageCount);
}

}  // namespace corvane
