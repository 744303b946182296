#include "copyjob/job_outcome.h"

#include "settings/settings.h"

namespace corvane {

std::array<std::string, 3> CompletionSummary::Lines() const {
  return {"下载总数： " + std::to_string(total), "成功下载： " + std::to_string(success),
          "下载失败： " + std::to_string(failure)};
}

std::vector<std::string> JobOutcome::SummaryLines() const {
  const std::array<std::string, 3> counters = Summary().Lines();
  std::vector<std::string> lines(counters.begin(), counters.end());
  const int failed_downloads = failed_pictures - failed_picture_writes;
  if (failed_downloads > 0) lines.push_back("图片下载失败： " + std::to_string(failed_downloads));
  if (failed_picture_writes > 0) {
    lines.push_back("图片写入失败： " + std::to_string(failed_picture_writes));
  }
  if (journal_write_failures > 0) {
    lines.push_back("任务记录写入失败： " + std::to_string(journal_write_failures));
  }
  if (journal_left) lines.push_back("任务记录未能删除");
  const std::string limit = std::to_string(kTitleByteLimit);
  if (long_titles > shortened_titles) {
    lines.push_back("标题超过" + limit + "字节：" + std::to_string(long_titles - shortened_titles) +
                    " 个");
  }
  if (shortened_titles > 0) {
    lines.push_back("标题超过" + limit + "字节已缩短：" + std::to_string(shortened_titles) + " 个");
  }
  return lines;
}

}  // namespace corvane
