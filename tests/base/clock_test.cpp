#include "base/clock.h"

#include <gtest/gtest.h>
#include <time.h>

namespace corvane {
namespace {

TEST(ClockTest, FixedClockShowsTheLocalTimeOfItsZone) {
  struct Case {
    int64_t unix_ms;
    int offset_minutes;
    LocalTime expected;
  };
  const Case cases[] = {
      {0, 0, {1970, 1, 4, 1, 0, 0, 0, 0}},
      {1368325230250, 480, {2013, 5, 0, 12, 10, 20, 30, 250}},
      // Crossing midnight into a leap day.
      {951782400000 - 3600000 + 999, 120, {2000, 2, 2, 29, 1, 0, 0, 999}},
      // Before 1970 the milliseconds still count forwards within the second.
      {-1, 0, {1969, 12, 3, 31, 23, 59, 59, 999}},
      {1368325230250, -300, {2013, 5, 6, 11, 21, 20, 30, 250}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unix_ms);
    EXPECT_EQ(FixedClock(c.unix_ms, c.offset_minutes).Now(), c.expected);
  }
}

TEST(ClockTest, CivilSecondsInvertLocalTime) {
  for (int64_t ms : {0LL, 951782400000LL, 1368325230250LL, -86400000LL * 400}) {
    const LocalTime t = LocalTimeFromUnixMs(ms, 0);
    EXPECT_EQ(CivilSecondsSinceEpoch(t) * 1000 + t.millisecond, ms);
  }
}

TEST(ClockTest, SystemClockAgreesWithTheLibraryLocalTime) {
  const time_t before = time(nullptr);
  const LocalTime now = SystemClock().Now();
  // The test's only thread: the shared result of std::localtime is safe here.
  const tm parts = *std::localtime(&before);
  EXPECT_EQ(now.year, parts.tm_year + 1900);
  EXPECT_EQ(now.month, parts.tm_mon + 1);
  EXPECT_GE(now.millisecond, 0);
  EXPECT_LT(now.millisecond, 1000);
}

}  // namespace
}  // namespace corvane
