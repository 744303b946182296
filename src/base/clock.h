#pragma once

// The local clock behind a small interface, so that tests can fix the date, the time and the
// time zone. SystemClock is stateless and safe from any thread; a FixedClock may be read from
// any thread while nobody sets it.

#include <cstdint>

namespace corvane {

// A local date and time with milliseconds, as the local clock shows it.
struct LocalTime {
  int year = 1970;
  int month = 1;        // 1-12
  int day_of_week = 4;  // 0 = Sunday
  int day = 1;          // 1-31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;

  bool operator==(const LocalTime&) const = default;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // The current local date and time.
  virtual LocalTime Now() const = 0;
};

// The machine's clock in the process's time zone.
const Clock& SystemClock();

// What SystemClock shows: the machine's local date and time now (clock_posix.cpp and
// clock_win.cpp are its two forms).
LocalTime SystemLocalTime();

// A clock that always shows the same instant, given as Unix milliseconds plus the offset of the
// local time zone from UTC.
class FixedClock : public Clock {
 public:
  FixedClock(int64_t unix_ms, int utc_offset_minutes);
  LocalTime Now() const override;
  void Set(int64_t unix_ms, int utc_offset_minutes);

 private:
  int64_t unix_ms_;
  int utc_offset_minutes_;
};

// Local civil time for Unix milliseconds shifted by the offset (proleptic Gregorian calendar).
LocalTime LocalTimeFromUnixMs(int64_t unix_ms, int utc_offset_minutes);

// Seconds from 1970-01-01 00:00:00 to the given date and time, both read as civil times of the
// same zone (no time zone rules apply).
int64_t CivilSecondsSinceEpoch(const LocalTime& t);

}  // namespace corvane
