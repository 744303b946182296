#include "text/time_text.h"

#include <cstdint>

namespace corvane {
namespace {

// The base of the count: 1970-01-01 08:00:00 read as a local time.
constexpr int64_t kEpochOffsetSeconds = 8 * 3600;

}  // namespace

std::string UnixTimeText(bool in_seconds, const Clock& clock) {
  const LocalTime now = clock.Now();
  // A local time of 08:00:01.250 on 1970-01-01 gives "1" in seconds and "1250" in milliseconds.
  const int64_t s = CivilSecondsSinceEpoch(now) - kEpochOffsetSeconds;
  return std::to_string(in_seconds ? s : s * 1000 + now.millisecond);
}

std::string LogTimeStamp(const LocalTime& t) {
  std::string text =
      std::to_string(t.year) + "年" + std::to_string(t.month) + "月" + std::to_string(t.day) + "日";
  if (t.second != 0) {
    text += std::to_string(t.hour) + "时" + std::to_string(t.minute) + "分" +
            std::to_string(t.second) + "秒";
  } else if (t.minute != 0) {
    text += std::to_string(t.hour) + "时" + std::to_string(t.minute) + "分";
  } else if (t.hour != 0) {
    text += std::to_string(t.hour) + "时";
  }
  return text;
}

std::string LogTimeStamp(const Clock& clock) { return LogTimeStamp(clock.Now()); }

}  // namespace corvane
