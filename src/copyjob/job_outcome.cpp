/*
 * Turns the three completion counts into labelled lines: total, success, then failure.
 */
#include "copyjob/job_outcome.h"

namespace corvane {

std::array<std::string, 3> CompletionSummary::Lines() const {
  return {"下载总数： " + std::to_string(total), "成功下载： " + std::to_string(success),
          "下载失败： " + std::to_string(failure)};
}

}  // namespace corvane
