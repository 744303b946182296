#pragma once

// Time texts: the Unix-style number used in output file names and picture names, and the time
// stamp that begins every activity log line. Every reading of the time comes from the clock the
// caller passes, so tests fix it. Stateless; safe from any thread.

#include <string>

#include "base/clock.h"

namespace corvane {

// Seconds (in_seconds) or milliseconds since 1970-01-01 08:00:00 of the local clock, both read as
// local times, as decimal text: the true Unix time on a clock running on UTC+8. Seconds and
// milliseconds come from one reading of the clock, so concurrent callers never mix readings.
std::string UnixTimeText(bool in_seconds, const Clock& clock);

// The activity log's time stamp of a local time: "%d年%d月%d日" followed by "%d时%d分%d秒" when
// the seconds are not zero, else "%d时%d分" when the minutes are not zero, else "%d时" when the
// hour is not zero, else nothing.
std::string LogTimeStamp(const LocalTime& t);

// The log time stamp of the clock's current time.
std::string LogTimeStamp(const Clock& clock);

}  // namespace corvane
