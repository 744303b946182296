#include "text/time_text.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace corvane {
namespace {

constexpr int kUtc8 = 8 * 60;

TEST(UnixTimeTextTest, CountsFromEightOClockLocalTime) {
  struct Case {
    const char* name;
    int64_t unix_ms;
    int offset_minutes;
    const char* seconds;
    const char* milliseconds;
  };
  const Case cases[] = {
      // 2013-05-12 10:20:30.250 on a clock running on UTC+8 is the true Unix time.
      {"UTC+8 clock", 1368325230250, kUtc8, "1368325230", "1368325230250"},
      // The same local reading on a UTC clock gives the same text: only the local time counts.
      {"UTC clock showing the same local time", 1368325230250 + 8 * 3600000LL, 0, "1368325230",
       "1368325230250"},
      // The same instant on a UTC clock is eight hours less.
      {"UTC clock at the same instant", 1368325230250, 0, "1368296430", "1368296430250"},
      {"one second after the base", 1005, kUtc8, "1", "1005"},
      // Milliseconds are added as a number: 5 ms ends in "005".
      {"milliseconds below 100", 1368325230005, kUtc8, "1368325230", "1368325230005"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FixedClock clock(c.unix_ms, c.offset_minutes);
    EXPECT_EQ(UnixTimeText(true, clock), c.seconds);
    EXPECT_EQ(UnixTimeText(false, clock), c.milliseconds);
  }
}

TEST(UnixTimeTextTest, ConcurrentCallersNeverMixTheirReadings) {
  // Each thread reads its own clock; a result that combined another thread's milliseconds with
  // its own seconds would show up as a mismatch.
  constexpr int kThreads = 5;
  std::vector<std::thread> threads;
  std::vector<int> mismatches(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &mismatches] {
      FixedClock clock(1368325230000 + t * 1111, kUtc8);
      const std::string expected = std::to_string(1368325230000 + t * 1111);
      for (int i = 0; i < 2000; ++i) {
        if (UnixTimeText(false, clock) != expected) ++mismatches[t];
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

TEST(LogTimeStampTest, ShowsTheTimeDownToItsLastNonZeroPart) {
  struct Case {
    LocalTime time;
    const char* text;
  };
  const Case cases[] = {
      {{2013, 5, 0, 12, 10, 20, 30, 250}, "2013年5月12日10时20分30秒"},
      {{2013, 5, 0, 12, 9, 5, 0, 0}, "2013年5月12日9时5分"},
      {{2013, 12, 0, 1, 9, 0, 0, 0}, "2013年12月1日9时"},
      {{2013, 12, 0, 1, 0, 0, 0, 0}, "2013年12月1日"},
      // Seconds alone still bring the hour and minute, zeros included.
      {{2014, 1, 0, 2, 0, 0, 7, 0}, "2014年1月2日0时0分7秒"},
  };
  for (const Case& c : cases) EXPECT_EQ(LogTimeStamp(c.time), c.text);
}

}  // namespace
}  // namespace corvane
