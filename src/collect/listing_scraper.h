#pragma once

// ListingScraper is the loop of one listing thread: it claims the next page of the current
// listing, fetches it, reads its items with the first matching page template and appends them to
// the item list, until every page has been claimed or the run is cancelled. The ItemCollector
// runs five of them at once (threads 1 to 5); each runs on its own thread, never on a window's.
// ListingTally counts what one listing's pages yielded, whichever threads read them; safe from
// any thread.

#include <vector>

#include "base/mutex.h"

namespace corvane {

class CancelToken;
struct CollectEnvironment;
class ListingJob;

class ListingTally {
 public:
  // A thread starts reading a page of the listing.
  void PageStarted();
  // The thread is done with the page: `failed` when it could not be read; the rows it added and
  // the items it left out because their number was listed already.
  void PageEnded(int page, bool failed, int added, int duplicates);
  // Waits until no page of the listing is being read.
  void WaitUntilNoPageInFlight();

  std::vector<int> FailedPages() const;  // ascending
  int added() const;
  int duplicates() const;

 private:
  mutable Mutex mutex_;
  CondVar idle_;
  int in_flight_ GUARDED_BY(mutex_) = 0;
  std::vector<int> failed_ GUARDED_BY(mutex_);
  int added_ GUARDED_BY(mutex_) = 0;
  int duplicates_ GUARDED_BY(mutex_) = 0;
};

// Runs the thread's loop until no unclaimed page remains or `cancel` (when given) is cancelled;
// the token also ends a page fetch in flight. Every page gets its reading line and its success
// line, also when it could not be fetched (with the reason) or matched no template (each of which
// says so in a line of its own); the thread that finds every page claimed after its page logs the
// completion line. An item whose number is listed already is not added again.
void ListingScraper(int thread_number, ListingJob& job, const CollectEnvironment& environment,
                    const CancelToken* cancel = nullptr);

}  // namespace corvane
