#include "base/activity_log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"

namespace corvane {
namespace {

using testing_support::Eventually;

TEST(ActivityLogTest, ASlowSubscriberDoesNotHoldUpOtherAppenders) {
  ActivityLog log;
  std::mutex mutex;
  std::condition_variable released_changed;
  bool released = false;
  std::vector<std::string> seen;  // guarded by mutex
  log.Subscribe([&](std::string_view line) {
    std::unique_lock lock(mutex);
    seen.emplace_back(line);
    // The first line stands for a terminal or a window that is slow to take it.
    if (line == "first") released_changed.wait(lock, [&] { return released; });
  });

  std::thread slow([&] { log.Append("first"); });
  ASSERT_TRUE(Eventually([&] {
    std::scoped_lock lock(mutex);
    return !seen.empty();
  }));
  // Another worker appends while the subscriber is busy: its calls return at once.
  std::atomic<bool> appended{false};
  std::thread other([&] {
    for (int i = 0; i < 100; ++i) log.Append("line " + std::to_string(i));
    appended = true;
  });
  EXPECT_TRUE(Eventually([&] { return appended.load(); }));
  EXPECT_EQ(log.Lines().size(), 101u);
  {
    std::scoped_lock lock(mutex);
    released = true;
  }
  released_changed.notify_all();
  slow.join();
  other.join();

  // Every line reached the subscriber, in the order it was appended.
  std::scoped_lock lock(mutex);
  ASSERT_EQ(seen.size(), 101u);
  EXPECT_EQ(seen, log.Lines());
}

TEST(ActivityLogTest, SubscribersMayAppendAndUnsubscribeFromTheirCall) {
  ActivityLog log;
  std::vector<std::string> seen;
  int id = 0;
  id = log.Subscribe([&](std::string_view line) {
    seen.emplace_back(line);
    if (line == "a") log.Append("echo of a");
    if (line == "b") log.Unsubscribe(id);
  });
  log.Append("a");
  log.Append("b");
  log.Append("c");
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "echo of a", "b"}));
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"a", "echo of a", "b", "c"}));
}

}  // namespace
}  // namespace corvane
