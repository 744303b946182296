/*
 * Opens a Startup on a scratch home, builds a Session over it, and checks that the job environment
 * the session hands out refers to the session's own list and log, the startup's settings and the
 * caller's clock. The startup and the clock are declared before the session, so they outlive it.
 */
#include "startup/session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/clock.h"
#include "collect/list_file.h"
#include "startup/list_keeper.h"
#include "startup/startup.h"
#include "support/test_support.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

TEST(SessionTest, EveryJobIsWiredToTheSessionsListLogSettingsAndCredentials) {
  testing_support::ScratchFolder scratch("corvane-session");
  StartupRequest request;
  request.home = scratch.path();
  request.install_id = "0123456789abcdef0123456789abcdef";
  request.mall_host = "mall.localhost:9";
  std::string error;
  Startup startup;
  ASSERT_TRUE(startup.Open(request, &error)) << error;
  // The list a crashed window left behind.
  const ItemRow kept = {"宝贝", "", "http://item.localhost/item.htm?id=521", "521"};
  // The file must be on disk before KeepList runs below, since that call is what brings the row
  // into the list.
  ASSERT_TRUE(WriteListFile(ListKeeper::PathFor(scratch.path()), {kept}));

  const FixedClock clock(1700000000000, 480);
  Session session(startup, clock);
  EXPECT_EQ(session.list().RowCount(), 0);  // a CLI's session keeps no list
  EXPECT_EQ(session.KeepList(), 1);
  EXPECT_EQ(session.list().Rows(), std::vector<ItemRow>{kept});
  session.set_credentials({{"k1", std::string(32, 'a')}});

  OutputPaths output;
  output.OutputPath = (scratch.path() / "a.csv").string();
  const CopyJobEnvironment environment = session.JobEnvironment(output);
  // Compared by address: an equal copy would fail here.
  EXPECT_EQ(environment.list, &session.list());
  EXPECT_EQ(environment.log, &session.log());
  EXPECT_EQ(environment.settings, &startup.settings());
  EXPECT_EQ(environment.clock, &clock);
  EXPECT_EQ(environment.services.mall_host, "mall.localhost:9");
  // ASSERT, so an empty vector ends the test before element 0 is read.
  ASSERT_EQ(environment.credentials.size(), 1u);
  EXPECT_EQ(environment.credentials[0].appKey, "k1");
  EXPECT_EQ(environment.output.OutputPath, output.OutputPath);
}

}  // namespace
}  // namespace corvane
