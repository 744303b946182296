/*
 * Stamps one activity line with the time and appends it to the environment's log; without a log
 * the line is dropped.
 */
#include "collect/collect_environment.h"

#include "base/activity_log.h"
#include "base/clock.h"
#include "text/time_text.h"

namespace corvane {

void LogLine(const CollectEnvironment& environment, std::string_view text) {
  if (environment.log == nullptr) return;
  const Clock& clock = environment.clock != nullptr ? *environment.clock : SystemClock();
  environment.log->Append(LogTimeStamp(clock) + std::string(text));
}

}  // namespace corvane
