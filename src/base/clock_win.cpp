#include <windows.h>

#include "base/clock.h"

// The Windows form of the system clock (clock_posix.cpp is the POSIX form): GetLocalTime gives
// the local date, weekday and milliseconds in one call.
namespace corvane {

LocalTime SystemLocalTime() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  LocalTime t;
  t.year = now.wYear;
  t.month = now.wMonth;
  t.day_of_week = now.wDayOfWeek;
  t.day = now.wDay;
  t.hour = now.wHour;
  t.minute = now.wMinute;
  t.second = now.wSecond > 59 ? 59 : now.wSecond;
  t.millisecond = now.wMilliseconds;
  return t;
}

}  // namespace corvane
