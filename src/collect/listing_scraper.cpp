#include "collect/listing_scraper.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "collect/address.h"
#include "collect/address_mode.h"
#include "collect/collect_environment.h"
#include "collect/item_list.h"
#include "collect/listing_job.h"
#include "collect/page_template.h"
#include "net/cancel_token.h"

namespace corvane {
namespace {

bool Cancelled(const CancelToken* cancel) { return cancel != nullptr && cancel->cancelled(); }

}  // namespace

void ListingTally::PageStarted() {
  MutexLock lock(&mutex_);
  ++in_flight_;
}

void ListingTally::PageEnded(int page, bool failed, int added, int duplicates) {
  {
    MutexLock lock(&mutex_);
    --in_flight_;
    if (failed) failed_.insert(std::upper_bound(failed_.begin(), failed_.end(), page), page);
    added_ += added;
    duplicates_ += duplicates;
  }
  idle_.NotifyAll();
}

void ListingTally::WaitUntilNoPageInFlight() {
  MutexLock lock(&mutex_);
  while (in_flight_ != 0) idle_.Wait(&mutex_);
}

std::vector<int> ListingTally::FailedPages() const {
  MutexLock lock(&mutex_);
  return failed_;
}

int ListingTally::added() const {
  MutexLock lock(&mutex_);
  return added_;
}

int ListingTally::duplicates() const {
  MutexLock lock(&mutex_);
  return duplicates_;
}

void ListingScraper(int thread_number, ListingJob& job, const CollectEnvironment& environment,
                    const CancelToken* cancel) {
  const std::string thread = std::to_string(thread_number);
  ItemList& list = *environment.list;
  while (!Cancelled(cancel)) {
    const std::optional<PageClaim> claim = job.ClaimPage();
    if (!claim) break;
    // The raw pointer stays valid for the whole pass because the claim holds the target, which
    // holds the tally.
    ListingTally* tally = claim->target->tally.get();
    if (tally != nullptr) tally->PageStarted();
    const std::string page = std::to_string(claim->page);
    const AddressMode mode =
        environment.mode != nullptr ? environment.mode->Get() : AddressMode::kNone;
    const std::optional<std::string> address =
        ListingPageAddress(mode, *claim->target, claim->page);
    // Without an address nothing is fetched and the page does not count as failed: it yields no
    // rows but is still marked as read.
    const PageResult fetched = address ? environment.fetch(*address, cancel) : PageResult();
    LogLine(environment, "  线程：" + thread + "  正在读取宝贝列表 第：  " + page + " /" +
                             std::to_string(claim->target->PageCount) + " 页\r\n");

    // Once the run is cancelled, a failed fetch is neither logged nor passed to the tally as a
    // failed page.
    const bool failed = address && !fetched.ok();
    int added = 0;
    int duplicates = 0;
    if (failed) {
      if (!Cancelled(cancel)) {
        LogLine(environment,
                "  线程：" + thread + "  第 " + page + " 页读取失败：" + fetched.error + "\r\n");
      }
    } else if (address) {
      const PageTemplate* used = nullptr;
      const std::vector<ListedItem> items = ExtractListedItems(CutItemArea(fetched.text), &used);
      if (used == nullptr) {
        LogLine(environment, "  线程：" + thread + "  第 " + page + " 页未识别到宝贝列表\r\n");
      }
      for (const ListedItem& item : items) {
        ItemRow row;
        row[kNameColumn] = item.name;
        row[kPriceColumn] = item.price;
        // Built from the item number and the configured host, so rows get addresses of one form
        // whatever links the page holds.
        row[kAddressColumn] = "http://" + environment.item_host + "/item.htm?id=" + item.number;
        row[kIdColumn] = item.number;
        if (list.AppendIfNewNumber(std::move(row))) {
          ++added;
        } else {
          ++duplicates;
        }
      }
    }
    job.MarkPageRead(*claim);
    LogLine(environment, "  线程：" + thread + "  读取成功，成功提取了：  " +
                             std::to_string(list.RowCount()) + "  个宝贝\r\n");
    if (job.AllPagesClaimed()) {
      LogLine(environment,
              "  宝贝下载完成 【共提取了：  " + std::to_string(list.RowCount()) + "  个宝贝】\r\n");
    }
    // Last, so that a run waiting for its pages sees every line of them.
    if (tally != nullptr)
      tally->PageEnded(claim->page, failed && !Cancelled(cancel), added, duplicates);
  }
}

}  // namespace corvane
