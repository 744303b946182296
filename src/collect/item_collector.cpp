#include "collect/item_collector.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>
#include <vector>

#include "base/ascii_text.h"
#include "collect/item_list.h"
#include "collect/listing_scraper.h"
#include "text/text_between.h"

namespace corvane {
namespace {

constexpr int kListingThreads = 5;
constexpr std::string_view kItemNotRecognised = "  地址输入不正确，未识别到宝贝！\r\n";
constexpr std::string_view kShopNotRecognised = "  店铺地址输入不正确，未识别到宝贝！\r\n";
constexpr std::string_view kCategoryNotRecognised = "  分类地址输入不正确，未识别到宝贝！\r\n";
constexpr std::string_view kCategoryPageEmpty = "  店铺地址输入不正确，未识别到宝贝！1\r\n";
constexpr std::string_view kShopYieldsNothing = "  该店铺未识别到宝贝！\r\n";
constexpr std::string_view kCategoryYieldsNothing = "  该分类未识别到宝贝！\r\n";

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

std::string Trimmed(std::string_view text) {
  return std::string(TrimBlanks(text, kAsciiWhiteSpace));
}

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

}  // namespace

ListingTarget CategoryOfAddress(std::string_view address) {
  ListingTarget target;
  if (Contains(address, "scid=")) {
    target.CategoryKind = 1;
    target.CategoryKey = Trimmed(TextBetween(address, "&scid=", "&"));
  }
  if (Contains(address, "catId=")) {
    target.CategoryKind = 2;
    target.CategoryKey = Trimmed(TextBetween(address, "&catId=", "&"));
  }
  if (Contains(address, "category-")) {
    target.CategoryKind = 2;
    target.CategoryKey = Trimmed(TextBetween(address, "category-", "."));
  }
  if (Contains(address, "searcy_type") || Contains(address, "categoryp")) {
    target.CategoryKind = 3;
    target.CategoryKey = Trimmed(address);
  }
  if (Contains(address, "category-") && Contains(address, "scid=")) {
    target.CategoryKind = 3;
    target.CategoryKey = Trimmed(address);
  }
  return target;
}

ItemCollector::ItemCollector(CollectEnvironment environment)
    : environment_(std::move(environment)) {}

ItemCollector::~ItemCollector() { WaitUntilIdle(); }

std::shared_future<AddOutcome> ItemCollector::AddToList(std::string address, AddressMode mode) {
  auto promise = std::make_shared<std::promise<AddOutcome>>();
  std::shared_future<AddOutcome> outcome = promise->get_future().share();
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::list<Run> ended;
  {
    std::scoped_lock lock(mutex_);
    for (auto it = runs_.begin(); it != runs_.end();) {
      const auto next = std::next(it);
      if (it->done->load()) ended.splice(ended.end(), runs_, it);
      it = next;
    }
    runs_.push_back({std::thread([this, promise, done, address = std::move(address), mode] {
                       promise->set_value(RunAddToList(address, mode));
                       done->store(true);
                     }),
                     done});
  }
  for (Run& run : ended) run.thread.join();
  return outcome;
}

void ItemCollector::WaitUntilIdle() {
  while (true) {
    std::list<Run> runs;
    {
      std::scoped_lock lock(mutex_);
      runs.swap(runs_);
    }
    if (runs.empty()) return;
    for (Run& run : runs) run.thread.join();
  }
}

AddOutcome ItemCollector::RunAddToList(const std::string& address, AddressMode mode) {
  if (TrimBlanks(address, kAsciiWhiteSpace).empty()) return AddOutcome::kIgnored;
  switch (mode) {
    case AddressMode::kItem:
      return AddItem(address);
    case AddressMode::kShop:
      return AddShop(address);
    case AddressMode::kCategory:
      return AddCategory(address);
    case AddressMode::kNone:
      break;
  }
  return AddOutcome::kIgnored;
}

AddOutcome ItemCollector::AddItem(const std::string& address) {
  const std::string page = environment_.fetch(address);
  std::string id = TextBetween(page, "itemId:\"", "\",");
  if (TrimBlanks(id, kAsciiWhiteSpace).empty()) id = TextBetween(page, "itemId:'", "',");
  if (TrimBlanks(id, kAsciiWhiteSpace).empty())
    id = TextBetween(page, "item_id\" value=\"", "\"/>");
  if (TrimBlanks(id, kAsciiWhiteSpace).empty()) {
    LogLine(environment_, kItemNotRecognised);
    return AddOutcome::kNotRecognised;
  }
  std::string title = TextBetween(page, "<title>", "</title>");
  if (title.empty()) title = TextBetween(page, "<title >", "</title>");
  if (TrimBlanks(title, kAsciiWhiteSpace).empty()) {
    LogLine(environment_, kItemNotRecognised);
    return AddOutcome::kNotRecognised;
  }
  ItemRow row;
  row[kNameColumn] = std::move(title);
  row[kAddressColumn] = address;
  row[kIdColumn] = std::move(id);
  environment_.list->Append(std::move(row));
  return AddOutcome::kRecognised;
}

AddOutcome ItemCollector::AddShop(const std::string& address) {
  ListingTarget target;
  target.ShopHost = Trimmed(TextBetween(address, "http://", "/"));
  if (target.ShopHost.empty() || target.ShopHost == environment_.item_host ||
      target.ShopHost == environment_.mall_host) {
    LogLine(environment_, kShopNotRecognised);
    return AddOutcome::kNotRecognised;
  }
  const std::string page = environment_.fetch("http://" + target.ShopHost + "/search.htm?search=y");
  if (page.empty()) LogLine(environment_, kShopNotRecognised);
  ReadListing(page, std::move(target), kShopYieldsNothing);
  return AddOutcome::kRecognised;
}

AddOutcome ItemCollector::AddCategory(const std::string& address) {
  ListingTarget target = CategoryOfAddress(address);
  if (target.CategoryKey.empty()) {
    LogLine(environment_, kCategoryNotRecognised);
    return AddOutcome::kNotRecognised;
  }
  const std::string page = environment_.fetch(address);
  if (page.empty()) LogLine(environment_, kCategoryPageEmpty);
  target.ShopHost = Trimmed(TextBetween(address, "http://", "/"));
  ReadListing(page, std::move(target), kCategoryYieldsNothing);
  return AddOutcome::kRecognised;
}

void ItemCollector::ReadListing(const std::string& page, ListingTarget target,
                                std::string_view not_found) {
  const std::string found =
      Trimmed(TextBetween(page, "共搜索到<span>", "</span>个符合条件的商品。"));
  LogLine(environment_, "  共搜索到：" + found + " 个商品\r\n");
  std::string pager = TextBetween(page, "<span class=\"page-info\">", "</span>");
  if (pager.empty()) pager = TextBetween(page, "<b class=\"ui-page-s-len\">", "</b>");
  const std::string total = TextAfterLast(pager, "/");
  const double pages = LeadingNumber(total);
  if (!(std::fabs(pages) > 1e-7)) {
    LogLine(environment_, not_found);
    return;
  }
  LogLine(environment_,
          "  宝贝页码从第 1 页到第  " + total + "  页下载，总页码数是 " + total + " 页！\r\n");
  target.PageCount = static_cast<int>(std::clamp(pages, 0.0, double{kMaxListingPages}));
  job_.Start(std::move(target));

  std::vector<std::thread> threads;
  for (int number = 1; number <= kListingThreads; ++number) {
    threads.emplace_back([this, number] { ListingScraper(number, job_, environment_); });
  }
  for (std::thread& thread : threads) thread.join();
}

}  // namespace corvane
