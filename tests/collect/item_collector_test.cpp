#include "collect/item_collector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "base/activity_log.h"
#include "base/clock.h"
#include "collect/item_list.h"
#include "net/cancel_token.h"
#include "support/test_support.h"
#include "text/time_text.h"

namespace corvane {
namespace {

// Rows from a listing get addresses built on the item host, and neither of these two hosts is
// accepted as a shop.
constexpr char kItemHost[] = "item.test";
constexpr char kMallHost[] = "mall.test";

// Pages served from memory; every fetch is recorded. A page may be held until Release().
class FakePages {
 public:
  void Set(const std::string& address, std::string text) {
    std::scoped_lock lock(mutex_);
    pages_[address] = std::move(text);
  }
  // Makes fetches of addresses with this prefix block inside Fetch(). An empty prefix holds
  // nothing, which is how Release() ends the hold.
  void HoldPrefix(std::string prefix) {
    std::scoped_lock lock(mutex_);
    hold_prefix_ = std::move(prefix);
  }
  void Release() {
    {
      std::scoped_lock lock(mutex_);
      hold_prefix_.clear();
    }
    // Every held fetch has to wake, so one notification would not do. The lock is dropped first,
    // so the woken threads can take it.
    changed_.notify_all();
  }
  // The count covers all fetches held since the object was made and does not fall on release or
  // cancel. A second wait in the same test must therefore ask for the sum, such as 10 after an
  // earlier 5.
  void WaitUntilHeld(int count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return held_ >= count; });
  }
  // A page that was not set answers "HTTP 404"; a held fetch ends when its token is cancelled.
  PageResult Fetch(const std::string& address, const CancelToken* cancel = nullptr) {
    std::unique_lock lock(mutex_);
    // Recorded before the hold and the lookup, so held, cancelled and missing pages count as
    // fetched too.
    fetched_.push_back(address);
    if (!hold_prefix_.empty() && address.starts_with(hold_prefix_)) {
      ++held_;
      changed_.notify_all();
      while (!hold_prefix_.empty()) {
        if (cancel != nullptr && cancel->cancelled()) return {{}, "已取消"};
        // Cancelling a token does not notify changed_, so the wait is timed and the token is
        // looked at again about every 10 ms. The wait gives up the mutex meanwhile, which lets
        // other fetches and Release() get in.
        changed_.wait_for(lock, std::chrono::milliseconds(10));
      }
    }
    // The hook runs with mutex_ held. It must not call back into this object, because the mutex is
    // not recursive and the thread would block on itself.
    if (on_fetch_) on_fetch_(address);
    const auto it = pages_.find(address);
    if (it == pages_.end()) return {{}, "HTTP 404"};
    return {it->second, {}};
  }
  // Returns a copy, so callers can walk it while other threads go on fetching.
  std::vector<std::string> fetched() const {
    std::scoped_lock lock(mutex_);
    return fetched_;
  }
  // Takes no lock of its own: fetched() locks, and locking twice in one thread would hang.
  int FetchCount(const std::string& address) const {
    const std::vector<std::string> all = fetched();
    return static_cast<int>(std::count(all.begin(), all.end(), address));
  }
  // Stored without the lock, so it has to be set before a run starts.
  void OnFetch(std::function<void(const std::string&)> hook) { on_fetch_ = std::move(hook); }

 private:
  mutable std::mutex mutex_;
  // Serves both the held fetches and WaitUntilHeld(), which wait for different conditions. That is
  // why each change notifies all waiters.
  std::condition_variable changed_;
  std::map<std::string, std::string> pages_;
  std::vector<std::string> fetched_;
  std::string hold_prefix_;
  int held_ = 0;
  std::function<void(const std::string&)> on_fetch_;
};

// The first page of a listing: the result count and the pager.
std::string FirstPage(const std::string& pager, const std::string& found = "25",
                      bool second_form = false) {
  // The page count comes from the pager text, such as "1/3", while the found count only shows up
  // in a log line. The two need not agree, so tests can leave the count at its default.
  return "<div>共搜索到<span>" + found + "</span>个符合条件的商品。</div>" +
         (second_form ? "<b class=\"ui-page-s-len\">" + pager + "</b>"
                      : "<span class=\"page-info\">" + pager + "</span>");
}

// A listing page in the "旺铺" layout with the items (number, name, price).
std::string ListingPage(const std::vector<std::array<std::string, 3>>& items) {
  // Item 999 stands before the sort bar and is a decoy: tests that compare the rows fail if it is
  // collected. The listing proper lies between "排序" and "到第", so both markers must be present for
  // the items to be read.
  std::string page =
      "<a class=\"item-name\" href=\"http://x/item.htm?id=999\" target=\"_blank\">"
      "推荐</a><div>排序：销量</div>";
  for (const auto& [number, name, price] : items) {
    page += "<a class=\"item-name\" href=\"http://x/item.htm?id=" + number +
            "\" target=\"_blank\">" + name + "</a><span class=\"c-price\">" + price + "</span>";
  }
  return page + "<div>到第<input>页</div>";
}

// Must equal, character for character, the address that ListingPageAddress builds in shop mode,
// "?&" included, because FakePages looks pages up by their exact address.
std::string ShopPage(int page) {
  return "http://shop.test/search.htm?&pageNum=" + std::to_string(page);
}

// Holds everything a collector works on, so a test can inspect it after the run. Collectors are
// made inside the helpers or the test bodies and so end before these members, to which they keep
// pointers.
class ItemCollectorTest : public ::testing::Test {
 protected:
  CollectEnvironment Environment() {
    CollectEnvironment environment;
    environment.list = &list_;
    environment.log = &log_;
    environment.mode = &mode_;
    environment.item_host = kItemHost;
    environment.mall_host = kMallHost;
    environment.fetch = [this](const std::string& address, const CancelToken* cancel) {
      return pages_.Fetch(address, cancel);
    };
    environment.clock = &clock_;
    return environment;
  }

  // For tests that need only the outcome; like Collect(), it returns once the run is over.
  AddOutcome Add(const std::string& address, AddressMode mode) {
    return Collect(address, mode).outcome;
  }
  CollectResult Collect(const std::string& address, AddressMode mode) {
    // The mode source must agree with the requested mode, or the threads of a listing would log
    // their pages without fetching them.
    mode_.Set(mode);
    ItemCollector collector(Environment());
    const CollectResult result = collector.Collect(address, mode).get();
    // Destroying a collector cancels what still runs. Waiting here lets the run finish, so the
    // log, list and fetches are final when the test reads them.
    collector.WaitUntilIdle();
    return result;
  }

  // Forgets the lines logged and the pages fetched so far.
  void Mark() {
    // Nothing is erased, only the current sizes are kept. Lines() and FetchesSinceMark() start
    // from here, but FetchCount() still counts from the start of the test.
    log_mark_ = log_.Lines().size();
    fetch_mark_ = pages_.fetched().size();
  }
  size_t FetchesSinceMark() const { return pages_.fetched().size() - fetch_mark_; }

  // The log lines since the mark, without their time stamps.
  std::vector<std::string> Lines() const {
    // The collector logs with this same fixed clock, so one stamp fits every line.
    const std::string stamp = LogTimeStamp(clock_);
    std::vector<std::string> lines;
    const std::vector<std::string> all = log_.Lines();
    for (size_t i = log_mark_; i < all.size(); ++i) {
      const std::string& line = all[i];
      EXPECT_TRUE(line.starts_with(stamp)) << line;
      // What is left still has its two leading blanks and the closing "\r\n", so expected lines in
      // the tests must spell them out.
      lines.push_back(line.substr(stamp.size()));
    }
    return lines;
  }
  // Compares whole lines, blanks and line end included; a part of a line does not match.
  bool Logged(const std::string& text) const {
    const std::vector<std::string> lines = Lines();
    return std::find(lines.begin(), lines.end(), text) != lines.end();
  }

  ItemList list_;
  ActivityLog log_;
  AddressModeSource mode_;
  FakePages pages_;
  FixedClock clock_{1367634030000, 8 * 60};  // 2013-05-04 10:20:30 at UTC+8
  // Index of the first log line that Lines() returns; 0 until Mark() is called.
  size_t log_mark_ = 0;
  size_t fetch_mark_ = 0;
};

// The number is found in a script value with either kind of quote or in a hidden field. Letter
// case does not matter for the title tag or the script key.
TEST_F(ItemCollectorTest, SingleItemPagesYieldTheirNumberInEachFormAndTheirTitle) {
  const struct {
    const char* name;
    std::string page;
    const char* id;
    const char* title;
  } kCases[] = {
      {"double-quoted script", "<title>杯子-淘宝网</title><script>itemId:\"123\",x</script>", "123",
       "杯子-淘宝网"},
      {"single-quoted script", "<TITLE>碗</TITLE>itemId:'456',", "456", "碗"},
      {"hidden field", "<title > 盘 </title><input name=\"item_id\" value=\"789\"/>", "789",
       " 盘 "},
      {"capital key", "<title>勺</title>ITEMID:\"321\",", "321", "勺"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Each case expects its own row at index 0, so the row of the case before must go.
    list_.Clear();
    // The trailing blank is deliberate input: the page is stored under the address with the blank,
    // and the row must hold it unchanged.
    const std::string address = std::string("http://item.test/item.htm?id=") + c.id + " ";
    pages_.Set(address, c.page);
    EXPECT_EQ(Add(address, AddressMode::kItem), AddOutcome::kRecognised);
    ASSERT_EQ(list_.RowCount(), 1);
    // Cells are name, price, address and number. A single item page gives no price, and the title
    // keeps its own blanks, as in " 盘 ".
    EXPECT_EQ(list_.Row(0), (ItemRow{c.title, "", address, c.id}));
  }
  EXPECT_TRUE(log_.Lines().empty());
}

TEST_F(ItemCollectorTest, SingleItemPagesWithoutNumberOrTitleAreNotRecognised) {
  pages_.Set("http://a/1", "<title>x</title>");
  pages_.Set("http://a/2", "itemId:\"5\",<title> </title>");
  // The first page lacks a number and the second has a blank title. The ftp address has no page,
  // yet a failed fetch would log a read failure with its reason, so the line expected below shows
  // that the address itself was refused.
  for (const char* address : {"http://a/1", "http://a/2", "ftp://a/1"}) {
    EXPECT_EQ(Add(address, AddressMode::kItem), AddOutcome::kNotRecognised) << address;
  }
  EXPECT_EQ(list_.RowCount(), 0);
  EXPECT_EQ(Lines(), std::vector<std::string>(3, "  地址输入不正确，未识别到宝贝！\r\n"));
}

// kIgnored differs from kNotRecognised in that nothing is logged.
TEST_F(ItemCollectorTest, BlankAddressesAndNoModeDoNothing) {
  EXPECT_EQ(Add(" \t ", AddressMode::kShop), AddOutcome::kIgnored);
  EXPECT_EQ(Add("http://shop.test/", AddressMode::kNone), AddOutcome::kIgnored);
  EXPECT_TRUE(pages_.fetched().empty());
  EXPECT_TRUE(log_.Lines().empty());
}

// The item and mall hosts are refused under http, under https and with no scheme at all. The last
// address has only a blank where its host should be.
TEST_F(ItemCollectorTest, ShopAddressesWithoutAShopHostAreRefusedWithoutFetching) {
  for (const char* address :
       {"ftp://shop.test/", "http://item.test/item.htm?id=1", "https://mall.test/item.htm?id=1",
        "item.test/item.htm?id=2", "http:// /"}) {
    EXPECT_EQ(Add(address, AddressMode::kShop), AddOutcome::kNotRecognised) << address;
  }
  EXPECT_TRUE(pages_.fetched().empty());
  EXPECT_EQ(Lines(), std::vector<std::string>(5, "  店铺地址输入不正确，未识别到宝贝！\r\n"));
}

// Text that names no page is a wrong address in every mode, said with the mode's address line
// and nothing fetched: never a page that "could not be read".
TEST_F(ItemCollectorTest, UnrecognisedAddressesGetTheAddressLineOfTheirModeWithoutFetching) {
  const struct {
    AddressMode mode;
    const char* line;
  } kModes[] = {
      {AddressMode::kItem, "  地址输入不正确，未识别到宝贝！\r\n"},
      {AddressMode::kShop, "  店铺地址输入不正确，未识别到宝贝！\r\n"},
      {AddressMode::kCategory, "  分类地址输入不正确，未识别到宝贝！\r\n"},
  };
  const char* const kAddresses[] = {
      "请输入宝贝地址",
      "请输入列表地址",
      "请输入店铺地址",  // the box's hints
      "asdf jkl",
      "随便写的",
      "http://shop test/category-1.htm?&scid=2&",
      "https://:81/category-1.htm",
      "店铺.test/category-1.htm",
  };
  for (const auto& m : kModes) {
    for (const char* address : kAddresses) {
      SCOPED_TRACE(std::string(address) + " in mode " + std::to_string(static_cast<int>(m.mode)));
      Mark();
      const CollectResult result = Collect(address, m.mode);
      EXPECT_EQ(result.outcome, AddOutcome::kNotRecognised);
      EXPECT_FALSE(result.address_page_failed);
      EXPECT_EQ(Lines(), std::vector<std::string>{m.line});
      EXPECT_EQ(FetchesSinceMark(), 0u);
    }
  }
  EXPECT_EQ(list_.RowCount(), 0);
}

TEST_F(ItemCollectorTest, AShopListingLogsEveryLineAndAddsItsItems) {
  // In shop mode the path typed is not fetched: "/index.htm" is replaced by the shop's search
  // page, whose pager is then read.
  pages_.Set("http://shop.test/search.htm?search=y", FirstPage("1/1", "2"));
  pages_.Set(ShopPage(1), ListingPage({{"11", "甲", "1.00"}, {"12", "乙", "2.00"}}));
  EXPECT_EQ(Add("http://shop.test/index.htm", AddressMode::kShop), AddOutcome::kRecognised);
  // The page links its items on host x. The rows show that only the number is taken from the link
  // and the address is rebuilt on the item host.
  EXPECT_EQ(list_.Rows(),
            (std::vector<ItemRow>{{"甲", "1.00", "http://item.test/item.htm?id=11", "11"},
                                  {"乙", "2.00", "http://item.test/item.htm?id=12", "12"}}));
  const std::vector<std::string> lines = Lines();
  // An assertion that stops the test, because lines[2] is read next.
  ASSERT_EQ(lines.size(), 5u);
  // Any thread may claim the page, so its one-digit number is taken from the log itself. Using it
  // in both expected lines also checks that the thread that read the page is the one that reports
  // success.
  const std::string thread = lines[2].substr(std::string("  线程：").size(), 1);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "  共搜索到：2 个商品\r\n",
                       "  宝贝页码从第 1 页到第  1  页下载，总页码数是 1 页！\r\n",
                       "  线程：" + thread + "  正在读取宝贝列表 第：  1 /1 页\r\n",
                       "  线程：" + thread + "  读取成功，成功提取了：  2  个宝贝\r\n",
                       "  宝贝下载完成 【共提取了：  2  个宝贝】\r\n",
                   }));
}

TEST_F(ItemCollectorTest, FiveThreadsFetchEachOfThreePagesOnce) {
  pages_.Set("http://shop.test/search.htm?search=y", FirstPage("1/3"));
  for (int page = 1; page <= 3; ++page) {
    pages_.Set(ShopPage(page), ListingPage({{std::to_string(page), "n", "1"}}));
  }
  Add("http://shop.test/", AddressMode::kShop);
  // The shop's own page and three listing pages make four, although there are more threads than
  // pages.
  EXPECT_EQ(pages_.fetched().size(), 4u);
  for (int page = 1; page <= 3; ++page) EXPECT_EQ(pages_.FetchCount(ShopPage(page)), 1) << page;
  EXPECT_EQ(list_.RowCount(), 3);
}

// The number after the slash is the page count. A pager with no slash, a zero, text that is no
// number, or no pager at all gives the not-found line. The outcome stays kRecognised, because the
// shop address itself was good.
TEST_F(ItemCollectorTest, ThePagerGivesThePageCountOrTheNotFoundLine) {
  const struct {
    std::string first_page;
    int pages;  // 0: the not-found line
  } kCases[] = {
      {FirstPage("1/12"), 12}, {FirstPage("1/4", "40", true), 4}, {FirstPage("3"), 0},
      {FirstPage("1/0"), 0},   {FirstPage("1/abc"), 0},           {"<html>no pager</html>", 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.first_page);
    Mark();
    pages_.Set("http://shop.test/search.htm?search=y", c.first_page);
    EXPECT_EQ(Add("http://shop.test/", AddressMode::kShop), AddOutcome::kRecognised);
    // None of the listing pages is set, but each is still asked for once: "1/12" makes 13 fetches,
    // the first being the shop's own page.
    EXPECT_EQ(static_cast<int>(FetchesSinceMark()), 1 + c.pages);
    EXPECT_EQ(Logged("  该店铺未识别到宝贝！\r\n"), c.pages == 0);
  }
}

TEST_F(ItemCollectorTest, CategoryListingsReadTheCategorysPages) {
  // The category's own page is read at the address as typed; its listing pages are then built from
  // catId alone, and orderType=x is dropped.
  const std::string address = "http://shop.test/search.htm?search=y&catId=34&orderType=x";
  pages_.Set(address, FirstPage("1/2"));
  const std::string page2 =
      "http://shop.test/search.htm?&search=y&catId=34&viewType=grid&orderType=_hotsell&pageNum=2";
  pages_.Set(page2, ListingPage({{"5", "碗", "3"}}));
  EXPECT_EQ(Add(address, AddressMode::kCategory), AddOutcome::kRecognised);
  EXPECT_EQ(pages_.FetchCount(page2), 1);
  EXPECT_EQ(list_.RowCount(), 1);
  // Page 1 could not be read: it says so, with the reason.
  const std::vector<std::string> lines = Lines();
  // Two threads may log in either order, so the line is searched for rather than expected at an
  // index.
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
    return l.ends_with("第 1 页读取失败：HTTP 404\r\n");
  }));

  Mark();
  // The scid here has no "&" before it, so no category is found and the address is refused.
  EXPECT_EQ(Add("http://shop.test/search.htm?scid=1&x", AddressMode::kCategory),
            AddOutcome::kNotRecognised);
  EXPECT_EQ(Lines(), std::vector<std::string>{"  分类地址输入不正确，未识别到宝贝！\r\n"});

  Mark();
  // An empty page is a successful read, unlike an unset one. The run goes on, finds neither a
  // count nor a pager, and logs one line for each step.
  pages_.Set("http://shop.test/category-9.htm", "");
  EXPECT_EQ(Add("http://shop.test/category-9.htm", AddressMode::kCategory),
            AddOutcome::kRecognised);
  EXPECT_EQ(Lines(),
            (std::vector<std::string>{"  店铺地址输入不正确，未识别到宝贝！1\r\n",
                                      "  共搜索到： 个商品\r\n", "  该分类未识别到宝贝！\r\n"}));
}

TEST_F(ItemCollectorTest, PagesClaimedAfterTheModeChangedAreLoggedButAddNothing) {
  pages_.Set("http://shop.test/search.htm?search=y", FirstPage("1/3"));
  for (int page = 1; page <= 3; ++page) pages_.Set(ShopPage(page), ListingPage({{"1", "n", "1"}}));
  // The mode changes during the fetch of the shop's own page, before a thread can claim a listing
  // page. The hook touches only mode_, so running it under the lock of FakePages is no problem.
  pages_.OnFetch([this](const std::string&) { mode_.Set(AddressMode::kItem); });
  Add("http://shop.test/", AddressMode::kShop);
  mode_.Set(AddressMode::kShop);
  // Only the shop's own page was fetched, yet the count further down finds a reading line for each
  // of the three pages.
  EXPECT_EQ(pages_.fetched().size(), 1u);
  EXPECT_EQ(list_.RowCount(), 0);
  const std::vector<std::string> lines = Lines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) {
                            return l.find("正在读取宝贝列表") != std::string::npos;
                          }),
            3);
}

TEST_F(ItemCollectorTest, ASecondListingTakesOverTheThreadsOfTheFirst) {
  pages_.Set("http://a.test/search.htm?search=y", FirstPage("1/20"));
  pages_.Set("http://b.test/search.htm?search=y", FirstPage("1/3"));
  for (int page = 1; page <= 3; ++page) {
    pages_.Set("http://b.test/search.htm?&pageNum=" + std::to_string(page),
               ListingPage({{"b" + std::to_string(page), "n", "1"}}));
  }
  mode_.Set(AddressMode::kShop);
  ItemCollector collector(Environment());
  // The prefix matches the listing pages of the first shop but not its own page, which must get
  // through for the listing to start.
  pages_.HoldPrefix("http://a.test/search.htm?&pageNum=");
  const std::shared_future<AddOutcome> first =
      collector.AddToList("http://a.test/", AddressMode::kShop);
  pages_.WaitUntilHeld(5);  // five threads hold pages 1 to 5 of the first shop
  // This wait returns while five fetches of the first shop are still blocked, so the second
  // listing cannot depend on them.
  collector.AddToList("http://b.test/", AddressMode::kShop).wait();
  // A zero wait only polls: the first run is not complete while its pages are held.
  EXPECT_EQ(first.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  pages_.Release();
  first.wait();
  collector.WaitUntilIdle();

  // The first run finishes the five pages it had in flight and claims no others, so pages 6 to 20
  // are never asked for.
  for (int page = 1; page <= 20; ++page) {
    EXPECT_EQ(pages_.FetchCount("http://a.test/search.htm?&pageNum=" + std::to_string(page)),
              page <= 5 ? 1 : 0)
        << page;
  }
  for (int page = 1; page <= 3; ++page) {
    EXPECT_EQ(pages_.FetchCount("http://b.test/search.htm?&pageNum=" + std::to_string(page)), 1);
  }
  // One row from each page of the second shop. The pages of the first were not set and could add
  // nothing.
  EXPECT_EQ(list_.RowCount(), 3);
}

TEST_F(ItemCollectorTest, HostilePagesAddNothingAndSaySo) {
  // About 1 MiB of opening link tags that are never closed. A search that scanned to the end again
  // from each one would take quadratic time.
  std::string unclosed = "排序";
  while (unclosed.size() < (1u << 20)) unclosed += "<a target=\"_blank\" href=\"";
  // The closing marker makes the listing section complete, so the page yields nothing because it
  // has no whole item, not because the section is missing.
  unclosed += "到第";
  pages_.Set("http://shop.test/search.htm?search=y", FirstPage("1/2"));
  pages_.Set(ShopPage(1), unclosed);
  // The first 200 bytes keep the sort bar and the item up to its price but lose the "到第" marker,
  // so the section has no end. The 1 MiB in front makes the search for its start long.
  pages_.Set(ShopPage(2),
             std::string(1 << 20, 'x') + ListingPage({{"1", "n", "1"}}).substr(0, 200));
  Add("http://shop.test/", AddressMode::kShop);
  EXPECT_EQ(list_.RowCount(), 0);
  const std::vector<std::string> lines = Lines();
  EXPECT_EQ(
      std::count_if(lines.begin(), lines.end(),
                    [](const std::string& l) { return l.ends_with("页未识别到宝贝列表\r\n"); }),
      2);
}

TEST_F(ItemCollectorTest, EveryAddressFormIsReadOverTheSchemeItGivesWithItsHost) {
  const std::string item_page = "<title>杯</title>itemId:\"7\",";
  const struct {
    AddressMode mode;
    std::string address;
    std::string first_fetch;  // the address's own page
    std::string page_2;       // "" for an item
  } kCases[] = {
      {AddressMode::kShop, "https://shop.test/", "https://shop.test/search.htm?search=y",
       "https://shop.test/search.htm?&pageNum=2"},
      {AddressMode::kShop, " shop.test ", "http://shop.test/search.htm?search=y",
       "http://shop.test/search.htm?&pageNum=2"},
      {AddressMode::kShop, "HTTPS://shop.test:8443?x#y",
       "https://shop.test:8443/search.htm?search=y",
       "https://shop.test:8443/search.htm?&pageNum=2"},
      {AddressMode::kCategory, "https://shop.test/category-7.htm",
       "https://shop.test/category-7.htm",
       "https://shop.test/search.htm?&search=y&catId=7&viewType=grid&orderType=_hotsell&pageNum=2"},
      {AddressMode::kCategory, "shop.test/search.htm?search=y&scid=3&x=1",
       "http://shop.test/search.htm?search=y&scid=3&x=1",
       "http://shop.test/search.htm?&search=y&scid=3&viewType=grid&orderType=_hotsell&pageNum=2"},
      {AddressMode::kCategory, "https://shop.test/search.htm?searcy_type=1&pageNum=4#list",
       "https://shop.test/search.htm?searcy_type=1&pageNum=4#list",
       "https://shop.test/search.htm?searcy_type=1&pageNum=2#anchor"},
      {AddressMode::kItem, "https://item.test/item.htm?id=7", "https://item.test/item.htm?id=7",
       ""},
      {AddressMode::kItem, "item.test/item.htm?id=7", "http://item.test/item.htm?id=7", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.address);
    list_.Clear();
    Mark();
    // An empty page_2 marks an item case. The listings announce two pages but only the second is
    // set, so the single row expected below must come from it.
    pages_.Set(c.first_fetch, c.page_2.empty() ? item_page : FirstPage("1/2"));
    if (!c.page_2.empty()) pages_.Set(c.page_2, ListingPage({{"8", "碗", "2.00"}}));
    const CollectResult result = Collect(c.address, c.mode);
    EXPECT_EQ(result.outcome, AddOutcome::kRecognised);
    const std::vector<std::string> fetched = pages_.fetched();
    // Stops the test before the index below could run past the end.
    ASSERT_GT(fetched.size(), fetch_mark_);
    EXPECT_EQ(fetched[fetch_mark_], c.first_fetch);
    ASSERT_EQ(list_.RowCount(), 1);
    if (c.page_2.empty()) {
      EXPECT_EQ(list_.Row(0)[kAddressColumn], c.first_fetch);  // the address a browser opens
    } else {
      // This counts from the start of the test, not from the mark; it works because every case has
      // its own page 2 address.
      EXPECT_EQ(pages_.FetchCount(c.page_2), 1);
    }
  }
}

TEST_F(ItemCollectorTest, AnItemAlreadyListedIsNotAddedAgainInAnyMode) {
  // Put in by hand, without a price and under another name, to show later that a duplicate leaves
  // the old row as it was.
  list_.Append({"旧", "", "http://item.test/item.htm?id=11", "11"});
  pages_.Set("http://shop.test/search.htm?search=y", FirstPage("1/2"));
  // Item 12 shows on both pages; item 11 is listed already.
  pages_.Set(ShopPage(1), ListingPage({{"11", "甲", "1"}, {"12", "乙", "2"}}));
  pages_.Set(ShopPage(2), ListingPage({{"12", "乙", "2"}, {"13", "丙", "3"}}));
  Mark();
  CollectResult result = Collect("http://shop.test/", AddressMode::kShop);
  // The two pages show four items: 11, 12, 12 and 13. Item 11 was listed before and one of the two
  // 12s comes second, which leaves two new rows and two duplicates.
  EXPECT_EQ(result.added, 2);
  EXPECT_EQ(result.duplicates, 2);
  EXPECT_TRUE(Logged("  已在列表中的宝贝：2 个，未重复添加\r\n"));
  std::vector<std::string> numbers;
  for (const ItemRow& row : list_.Rows()) numbers.push_back(row[kIdColumn]);
  // Either page may be read first, so the order of the new rows is not fixed.
  std::sort(numbers.begin(), numbers.end());
  EXPECT_EQ(numbers, (std::vector<std::string>{"11", "12", "13"}));
  EXPECT_EQ(list_.Row(0)[kNameColumn], "旧");

  pages_.Set("http://item.test/item.htm?id=13", "<title>丙</title>itemId:\"13\",");
  Mark();
  // A single item goes through the same check, against rows that a listing added.
  result = Collect("http://item.test/item.htm?id=13", AddressMode::kItem);
  EXPECT_EQ(result.added, 0);
  EXPECT_EQ(result.duplicates, 1);
  EXPECT_EQ(list_.RowCount(), 3);
  EXPECT_EQ(Lines(), std::vector<std::string>{"  已在列表中的宝贝：1 个，未重复添加\r\n"});
}

TEST_F(ItemCollectorTest, PagesThatCannotBeReadAreNamedWithTheirReason) {
  const struct {
    AddressMode mode;
    const char* address;
    const char* line;
  } kOwnPages[] = {
      {AddressMode::kItem, "http://item.test/item.htm?id=1", "  宝贝页面读取失败：HTTP 404\r\n"},
      {AddressMode::kShop, "http://gone.test/", "  店铺页面读取失败：HTTP 404\r\n"},
      {AddressMode::kCategory, "http://gone.test/category-1.htm",
       "  分类页面读取失败：HTTP 404\r\n"},
  };
  // When the address's own page fails, the fetch error becomes the failure text and the single log
  // line uses the wording of the mode.
  for (const auto& c : kOwnPages) {
    SCOPED_TRACE(c.address);
    Mark();
    const CollectResult result = Collect(c.address, c.mode);
    EXPECT_TRUE(result.address_page_failed);
    EXPECT_EQ(result.failure, "HTTP 404");
    EXPECT_EQ(Lines(), std::vector<std::string>{c.line});
  }
  EXPECT_EQ(list_.RowCount(), 0);

  pages_.Set("http://shop.test/search.htm?search=y", FirstPage("1/4"));
  pages_.Set(ShopPage(1), ListingPage({{"1", "甲", "1"}}));
  pages_.Set(ShopPage(3), ListingPage({{"3", "丙", "3"}}));
  const CollectResult result = Collect("http://shop.test/", AddressMode::kShop);
  EXPECT_FALSE(result.address_page_failed);
  // Pages 2 and 4 were not set. A failed listing page does not end the run: the others are still
  // added and the failures are returned in page order.
  EXPECT_EQ(result.failed_pages, (std::vector<int>{2, 4}));
  EXPECT_EQ(result.added, 2);
}

TEST_F(ItemCollectorTest, CancelEndsEveryRunWhileItsPagesAreInFlight) {
  // Far more pages than threads, so plenty remain unclaimed when the cancel comes.
  pages_.Set("http://shop.test/search.htm?search=y", FirstPage("1/50"));
  pages_.HoldPrefix("http://shop.test/search.htm?&pageNum=");
  mode_.Set(AddressMode::kShop);
  // On the heap so that the test can destroy it in the middle of a run.
  auto collector = std::make_unique<ItemCollector>(Environment());
  const std::shared_future<CollectResult> run =
      collector->Collect("http://shop.test/", AddressMode::kShop);
  pages_.WaitUntilHeld(5);
  // This test never calls Release(), so the held fetches can end only through their cancel token.
  // If the cancel did not reach them, these waits would block for good.
  testing_support::WithinWatchdog("a cancelled listing", [&] {
    collector->Cancel();
    EXPECT_TRUE(run.get().cancelled);
    collector->WaitUntilIdle();
  });
  // Only the five pages in flight were asked for, and a cancel is no page failure.
  EXPECT_EQ(pages_.fetched().size(), 6u);
  EXPECT_TRUE(run.get().failed_pages.empty());

  // A later run is not affected; destroying the collector cancels what is running.
  pages_.Set("http://item.test/item.htm?id=5", "<title>碗</title>itemId:\"5\",");
  // The item host is outside the held prefix, so this fetch goes through. mode_ still says kShop,
  // and the single item is added all the same.
  EXPECT_EQ(collector->Collect("http://item.test/item.htm?id=5", AddressMode::kItem).get().added,
            1);
  collector->AddToList("http://shop.test/", AddressMode::kShop);
  // Ten in total: five from the cancelled run and five from this one, as the count is never reset.
  pages_.WaitUntilHeld(10);
  // Five fetches are still held, so the destructor can return only if it cancels them.
  testing_support::WithinWatchdog("destroying a collector", [&] { collector.reset(); });
}

}  // namespace
}  // namespace corvane
