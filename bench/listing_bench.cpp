// Reading listing pages: items extracted per second from a 1 MB page of 2,000 items in each of the
// four layouts (RE2 over the cut item area), and pages per second for a 50-page shop on the
// simulated marketplace with 20 ms added to every answer, against the bound of five threads,
// 5 / latency = 250 pages/s. Run with
//   build/release/bench/corvane_bench --benchmark_filter=Listing

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "base/activity_log.h"
#include "collect/item_collector.h"
#include "collect/item_list.h"
#include "collect/page_template.h"
#include "sandbox/sandbox.h"
#include "sandbox/shop_pages.h"

namespace corvane::bench {
namespace {

constexpr int kItemsPerPage = 2000;

// A listing page of 2,000 items with titles of realistic length (up to 30 characters).
std::string BigListingPage(sandbox::ShopLayout layout) {
  sandbox::ListingPageView view;
  view.layout = layout;
  view.shop_name = "晨光家居旗舰店";
  view.item_host = "item.localhost:8765";
  view.mall_host = "mall.localhost:8765";
  view.total_items = kItemsPerPage;
  for (int i = 0; i < kItemsPerPage; ++i) {
    view.entries.push_back(
        {std::to_string(5300000000LL + i),
         "2013新款 韩版修身显瘦百搭纯棉长袖T恤 女装 春秋季打底衫 第" + std::to_string(i) + "款",
         std::to_string(10 + i % 500) + ".00"});
  }
  view.decoys.push_back({"5999000001", "推荐", "9.90"});
  // Layouts with less markup get more details after each item, so that every page is 1 MB.
  const size_t bare = RenderListingPage(view).size();
  const std::string detail = "<div class=\"sale-info\">月销 128 笔 | 评价 56 | 包邮</div>\n";
  while (bare + view.item_details.size() * kItemsPerPage < (size_t{1} << 20)) {
    view.item_details += detail;
  }
  return RenderListingPage(view);
}

void BM_ListingExtract(benchmark::State& state) {
  const auto layout = static_cast<sandbox::ShopLayout>(state.range(0));
  const std::string page = BigListingPage(layout);
  size_t found = 0;
  for (auto _ : state) {
    const std::vector<ListedItem> items = ExtractListedItems(CutItemArea(page));
    found = items.size();
    benchmark::DoNotOptimize(items.data());
  }
  if (found != kItemsPerPage) state.SkipWithError("not every item was read");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
  state.counters["page_MB"] = static_cast<double>(page.size()) / (1 << 20);
  state.counters["items"] = static_cast<double>(found);
}
BENCHMARK(BM_ListingExtract)->ArgName("layout")->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_ListingShop50Pages(benchmark::State& state) {
  const int latency_ms = static_cast<int>(state.range(0));
  sandbox::SandboxOptions options;
  options.port = 0;
  options.shop_items = 50 * sandbox::kShopItemsPerPage;
  options.faults.latency_ms = latency_ms;
  sandbox::Sandbox marketplace(options);
  if (!marketplace.Start()) {
    state.SkipWithError("the sandbox did not start");
    return;
  }
  const std::string shop =
      "http://" + sandbox::ShopHostName(1) + ":" + std::to_string(marketplace.port()) + "/";
  int pages = 0;
  for (auto _ : state) {
    ItemList list;
    ActivityLog log;
    AddressModeSource mode(AddressMode::kShop);
    CollectEnvironment environment;
    environment.list = &list;
    environment.log = &log;
    environment.mode = &mode;
    environment.item_host = "item.localhost";
    environment.mall_host = "mall.localhost";
    ItemCollector collector(environment);
    collector.AddToList(shop, AddressMode::kShop).wait();
    pages = collector.job().PagesRead();
    if (list.RowCount() != options.shop_items) state.SkipWithError("items were lost");
  }
  state.counters["pages_per_s"] =
      benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["bound_pages_per_s"] = 5000.0 / latency_ms;
}
BENCHMARK(BM_ListingShop50Pages)
    ->ArgName("latency_ms")
    ->Arg(20)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvane::bench
