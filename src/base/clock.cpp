/*
 * Converts between Unix milliseconds, day counts and civil dates by integer arithmetic. Both
 * directions count years from 1 March, which puts the leap day last, and group them into 400-year
 * eras of 146097 days. FixedClock recomputes its date from the stored instant and offset on each
 * reading, while the system clock asks the platform.
 */
#include "base/clock.h"

namespace corvane {
namespace {

// Days from 1970-01-01 to the given civil date (H. Hinnant's algorithm).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  // Rounds down for negative years too, keeping yoe in 0-399: y = -1 gives era -1 and yoe 399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Days since 1 March: 1 March gives 0, 1 January gives 306.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 is the day count from 0000-03-01 to 1970-01-01, so the latter comes out as 0.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int* year, int* month, int* day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days out before dividing; the era's last day, 146096, becomes 145999 and so
  // year 399, not 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  *year = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (m <= 2));
  *month = static_cast<int>(m);
  *day = static_cast<int>(d);
}

// C++ division truncates toward zero, so inexact negative results step down by one: -1 ms falls on
// day -1, leaving 86399999 ms of that day.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

class RealClock : public Clock {
 public:
  LocalTime Now() const override { return SystemLocalTime(); }
};

}  // namespace

const Clock& SystemClock() {
  static const RealClock clock;
  return clock;
}

LocalTime LocalTimeFromUnixMs(int64_t unix_ms, int utc_offset_minutes) {
  const int64_t local_ms = unix_ms + static_cast<int64_t>(utc_offset_minutes) * 60000;
  const int64_t days = FloorDiv(local_ms, 86400000);
  const int64_t ms_of_day = local_ms - days * 86400000;
  LocalTime t;
  CivilFromDays(days, &t.year, &t.month, &t.day);
  // The remainder may be as low as -6; adding 11 (Thursday's 4 plus 7) keeps it positive, so day
  // -1 gives 3, Wednesday.
  t.day_of_week = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  t.hour = static_cast<int>(ms_of_day / 3600000);
  t.minute = static_cast<int>(ms_of_day / 60000 % 60);
  t.second = static_cast<int>(ms_of_day / 1000 % 60);
  t.millisecond = static_cast<int>(ms_of_day % 1000);
  return t;
}

int64_t CivilSecondsSinceEpoch(const LocalTime& t) {
  return DaysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day)) *
             86400 +
         t.hour * 3600 + t.minute * 60 + t.second;
}

FixedClock::FixedClock(int64_t unix_ms, int utc_offset_minutes)
    : unix_ms_(unix_ms), utc_offset_minutes_(utc_offset_minutes) {}

LocalTime FixedClock::Now() const { return LocalTimeFromUnixMs(unix_ms_, utc_offset_minutes_); }

void FixedClock::Set(int64_t unix_ms, int utc_offset_minutes) {
  unix_ms_ = unix_ms;
  utc_offset_minutes_ = utc_offset_minutes;
}

}  // namespace corvane
