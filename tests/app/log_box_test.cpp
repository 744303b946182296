/*
 * Checks that the box shows log lines appended from other threads in the order in which the log
 * holds them, and that destroying the box ends the delivery. Lines reach the box through the event
 * loop, so the tests pump it before they look.
 */
#include "app/log_box.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "app_fixture.h"
#include "base/activity_log.h"

namespace corvane::app {
namespace {

TEST(LogBoxTest, ShowsLinesFromEveryThreadInTheLogsOrder) {
  ActivityLog log;
  LogBox box(&log);
  std::vector<std::thread> workers;
  for (int w = 0; w < 4; ++w) {
    workers.emplace_back([&log, w] {
      for (int i = 0; i < 150; ++i) {
        log.Append("worker " + std::to_string(w) + " line " + std::to_string(i) + "\r\n");
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  // 4 workers with 150 lines each make 600 blocks; the short pump afterwards would let surplus
  // lines show up.
  ASSERT_TRUE(PumpUntil([&] { return box.blockCount() >= 600; }));
  PumpFor(std::chrono::milliseconds(20));

  QStringList expected;
  for (const std::string& line : log.Lines()) {
    expected << QString::fromStdString(line.substr(0, line.size() - 2));  // without "\r\n"
  }
  EXPECT_EQ(box.toPlainText().split(QLatin1Char('\n')), expected);
}

TEST(LogBoxTest, ALineAfterTheBoxIsGoneReachesNobody) {
  ActivityLog log;
  {
    LogBox box(&log);
    // Still undelivered when the box is destroyed, since no event loop has run in between.
    log.Append("queued\r\n");
  }
  PumpFor(std::chrono::milliseconds(20));
  log.Append("after\r\n");
  EXPECT_EQ(log.Lines().size(), 2u);
}

}  // namespace
}  // namespace corvane::app
