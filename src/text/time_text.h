#pragma once

// Time texts: the Unix-style number used in output file names and picture names, and the time
// stamp that begins every activity log line. All functions are safe from any thread; the
// process-wide clock snapshot is guarded by a mutex.

#include <string>

#include "base/clock.h"

namespace corvane {

// Fills the process-wide clock snapshot from the clock and returns what it stored.
LocalTime RefreshClock(const Clock& clock = SystemClock());

// The last snapshot RefreshClock stored (1970-01-01 00:00:00.000 before the first call).
LocalTime ClockSnapshot();

// Seconds (in_seconds) or milliseconds since 1970-01-01 08:00:00 of the local clock, both read as
// local times, as decimal text: the true Unix time on a clock running on UTC+8. Seconds and
// milliseconds come from one reading of the clock, so concurrent callers never mix readings.
std::string UnixTimeText(bool in_seconds = false, const Clock& clock = SystemClock());

// The activity log's time stamp of a local time: "%d年%d月%d日" followed by "%d时%d分%d秒" when
// the seconds are not zero, else "%d时%d分" when the minutes are not zero, else "%d时" when the
// hour is not zero, else nothing.
std::string LogTimeStamp(const LocalTime& t);

// The log time stamp of the clock's current time.
std::string LogTimeStamp(const Clock& clock = SystemClock());

}  // namespace corvane
