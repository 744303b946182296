#include "collect/item_collector.h"

#include <optional>
#include <utility>
#include <vector>

#include "base/ascii_text.h"
#include "collect/item_list.h"
#include "collect/listing_scraper.h"
#include "net/cancel_token.h"

namespace corvane {
namespace {

constexpr int kListingThreads = 5;
constexpr std::string_view kItemNotRecognised = "  地址输入不正确，未识别到宝贝！\r\n";
constexpr std::string_view kShopNotRecognised = "  店铺地址输入不正确，未识别到宝贝！\r\n";
constexpr std::string_view kCategoryNotRecognised = "  分类地址输入不正确，未识别到宝贝！\r\n";
constexpr std::string_view kCategoryPageEmpty = "  店铺地址输入不正确，未识别到宝贝！1\r\n";
constexpr std::string_view kShopYieldsNothing = "  该店铺未识别到宝贝！\r\n";
constexpr std::string_view kCategoryYieldsNothing = "  该分类未识别到宝贝！\r\n";
constexpr std::string_view kItemPageFailed = "  宝贝页面读取失败：";
constexpr std::string_view kShopPageFailed = "  店铺页面读取失败：";
constexpr std::string_view kCategoryPageFailed = "  分类页面读取失败：";

}  // namespace

ItemCollector::ItemCollector(CollectEnvironment environment)
    : environment_(std::move(environment)), cancel_(std::make_shared<CancelToken>()) {}

// The run threads use this object, so they must be joined before its members go. Cancelling first
// keeps the wait from lasting as long as the listings would.
ItemCollector::~ItemCollector() {
  Cancel();
  WaitUntilIdle();
}

void ItemCollector::Launch(std::string address, AddressMode mode, Done on_done) {
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::list<Run> ended;
  {
    MutexLock lock(&mutex_);
    for (auto it = runs_.begin(); it != runs_.end();) {
      const auto next = std::next(it);
      if (it->done->load()) ended.splice(ended.end(), runs_, it);
      it = next;
    }
    runs_.push_back({std::thread([this, cancel = cancel_, done, on_done = std::move(on_done),
                                  address = std::move(address), mode] {
                       on_done(RunAddToList(address, mode, *cancel));
                       done->store(true);
                     }),
                     done});
  }
  for (Run& run : ended) run.thread.join();
}

std::shared_future<AddOutcome> ItemCollector::AddToList(std::string address, AddressMode mode) {
  auto promise = std::make_shared<std::promise<AddOutcome>>();
  std::shared_future<AddOutcome> outcome = promise->get_future().share();
  Launch(std::move(address), mode,
         [promise](CollectResult result) { promise->set_value(result.outcome); });
  return outcome;
}

// The future becomes ready slightly before the run's thread ends. A caller that needs the threads
// gone must also call WaitUntilIdle, as RunListCommand does.
std::shared_future<CollectResult> ItemCollector::Collect(std::string address, AddressMode mode) {
  auto promise = std::make_shared<std::promise<CollectResult>>();
  std::shared_future<CollectResult> result = promise->get_future().share();
  Launch(std::move(address), mode,
         [promise](CollectResult r) { promise->set_value(std::move(r)); });
  return result;
}

void ItemCollector::Cancel() {
  MutexLock lock(&mutex_);
  cancel_->Cancel();
  cancel_ = std::make_shared<CancelToken>();
}

void ItemCollector::WaitUntilIdle() {
  while (true) {
    std::list<Run> runs;
    {
      MutexLock lock(&mutex_);
      runs.swap(runs_);
    }
    if (runs.empty()) return;
    for (Run& run : runs) run.thread.join();
  }
}

CollectResult ItemCollector::RunAddToList(const std::string& address, AddressMode mode,
                                          const CancelToken& cancel) {
  CollectResult result;
  if (IsBlankText(address, kAsciiWhiteSpace)) return result;
  switch (mode) {
    case AddressMode::kItem:
      result = AddItem(address, cancel);
      break;
    case AddressMode::kShop:
      result = AddShop(address, cancel);
      break;
    case AddressMode::kCategory:
      result = AddCategory(address, cancel);
      break;
    case AddressMode::kNone:
      return result;
  }
  result.cancelled = cancel.cancelled();
  if (result.duplicates > 0) {
    LogLine(environment_,
            "  已在列表中的宝贝：" + std::to_string(result.duplicates) + " 个，未重复添加\r\n");
  }
  return result;
}

namespace {

// A run whose address's own page could not be read: the line with the reason (none when the run
// was cancelled, which is no failure of the page).
CollectResult PageFailed(const CollectEnvironment& environment, std::string_view line,
                         const PageResult& page, const CancelToken& cancel) {
  CollectResult result;
  // The address itself was understood, so the outcome is kRecognised even on failure; callers have
  // to look at address_page_failed to tell the two apart.
  result.outcome = AddOutcome::kRecognised;
  if (cancel.cancelled()) return result;
  result.address_page_failed = true;
  result.failure = page.error;
  LogLine(environment, std::string(line) + page.error + "\r\n");
  return result;
}

CollectResult NotRecognised(const CollectEnvironment& environment, std::string_view line) {
  LogLine(environment, line);
  CollectResult result;
  result.outcome = AddOutcome::kNotRecognised;
  return result;
}

}  // namespace

CollectResult ItemCollector::AddItem(const std::string& address, const CancelToken& cancel) {
  // An address without a host name (the box's hint, a word) is a wrong address: nothing to
  // fetch.
  if (HostOfAddress(address).empty()) return NotRecognised(environment_, kItemNotRecognised);
  const std::string fetched_address = AddressWithScheme(address);
  const PageResult fetched = environment_.fetch(fetched_address, &cancel);
  if (!fetched.ok()) return PageFailed(environment_, kItemPageFailed, fetched, cancel);
  std::optional<ItemPage> item = ReadItemPage(fetched.text);
  if (!item) return NotRecognised(environment_, kItemNotRecognised);
  ItemRow row;
  row[kNameColumn] = std::move(item->title);
  row[kAddressColumn] = fetched_address;
  row[kIdColumn] = std::move(item->number);
  CollectResult result;
  result.outcome = AddOutcome::kRecognised;
  if (environment_.list->AppendIfNewNumber(std::move(row))) {
    result.added = 1;
  } else {
    result.duplicates = 1;
  }
  return result;
}

CollectResult ItemCollector::AddShop(const std::string& address, const CancelToken& cancel) {
  std::optional<ListingTarget> target =
      ShopListingOfAddress(address, environment_.item_host, environment_.mall_host);
  if (!target) return NotRecognised(environment_, kShopNotRecognised);
  const PageResult fetched = environment_.fetch(ShopSearchAddress(*target), &cancel);
  if (!fetched.ok()) return PageFailed(environment_, kShopPageFailed, fetched, cancel);
  if (fetched.text.empty()) LogLine(environment_, kShopNotRecognised);
  CollectResult result;
  result.outcome = AddOutcome::kRecognised;
  ReadListing(fetched.text, std::move(*target), kShopYieldsNothing, cancel, &result);
  return result;
}

CollectResult ItemCollector::AddCategory(const std::string& address, const CancelToken& cancel) {
  std::optional<ListingTarget> target = CategoryListingOfAddress(address);
  if (!target) return NotRecognised(environment_, kCategoryNotRecognised);
  const PageResult fetched = environment_.fetch(AddressWithScheme(address), &cancel);
  if (!fetched.ok()) return PageFailed(environment_, kCategoryPageFailed, fetched, cancel);
  if (fetched.text.empty()) LogLine(environment_, kCategoryPageEmpty);
  CollectResult result;
  result.outcome = AddOutcome::kRecognised;
  ReadListing(fetched.text, std::move(*target), kCategoryYieldsNothing, cancel, &result);
  return result;
}

void ItemCollector::ReadListing(const std::string& page, ListingTarget target,
                                std::string_view not_found, const CancelToken& cancel,
                                CollectResult* result) {
  const ListingSize size = ReadListingSize(page);
  LogLine(environment_, "  共搜索到：" + size.found + " 个商品\r\n");
  if (!size.has_pages) {
    LogLine(environment_, not_found);
    return;
  }
  LogLine(environment_, "  宝贝页码从第 1 页到第  " + size.last_page + "  页下载，总页码数是 " +
                            size.last_page + " 页！\r\n");
  target.PageCount = size.page_count;
  const auto tally = std::make_shared<ListingTally>();
  target.tally = tally;
  job_.Start(std::move(target));

  std::vector<std::thread> threads;
  for (int number = 1; number <= kListingThreads; ++number) {
    threads.emplace_back(
        [this, number, &cancel] { ListingScraper(number, job_, environment_, &cancel); });
  }
  for (std::thread& thread : threads) thread.join();
  // Threads of an earlier listing may still be reading one of this listing's pages.
  tally->WaitUntilNoPageInFlight();
  result->failed_pages = tally->FailedPages();
  result->added = tally->added();
  result->duplicates = tally->duplicates();
}

}  // namespace corvane
