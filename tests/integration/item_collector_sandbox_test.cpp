// The collector against the simulated marketplace when a shop answers too slowly: destroying the
// collector (as a window that closes does) ends its threads and their requests in flight.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/activity_log.h"
#include "collect/item_collector.h"
#include "collect/item_list.h"
#include "sandbox/sandbox.h"
#include "sandbox/shop_pages.h"
#include "support/test_support.h"

namespace corvane {
namespace {

TEST(ItemCollectorSandboxTest, DestroyingTheCollectorEndsRequestsToAStallingShop) {
  sandbox::SandboxOptions options;
  options.port = 0;
  options.faults.stall_share = 1.0;  // every answer waits past the 90-second limit
  sandbox::Sandbox server(options);
  std::string error;
  ASSERT_TRUE(server.Start(&error)) << error;

  ItemList list;
  ActivityLog log;
  AddressModeSource mode(AddressMode::kShop);
  CollectEnvironment environment;
  environment.list = &list;
  environment.log = &log;
  environment.mode = &mode;
  environment.item_host = "item.localhost";
  auto collector = std::make_unique<ItemCollector>(environment);
  const std::string host = sandbox::ShopHostName(1);
  const std::shared_future<CollectResult> run = collector->Collect(
      "http://" + host + ":" + std::to_string(server.port()) + "/", AddressMode::kShop);
  ASSERT_TRUE(testing_support::Eventually([&] { return server.ServedCount(host) > 0; }));

  testing_support::WithinWatchdog("destroying a collector with a request in flight",
                                  [&] { collector.reset(); });
  EXPECT_TRUE(run.get().cancelled);
  EXPECT_FALSE(run.get().address_page_failed);  // a cancel is no failure of the page
  EXPECT_EQ(list.RowCount(), 0);
  server.Stop();
}

}  // namespace
}  // namespace corvane
