/*
 * Builds the two progress lines from plain counts, leaving out the parts that cannot be worked out
 * yet.
 */
#include "cli/progress_bar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace corvane {

std::string FormatProgress(int done, int total, double elapsed_seconds, int width) {
  done = std::max(0, std::min(done, total));
  // Widened before multiplying, so that width * done cannot overflow an int. With width 30, 12 of
  // 24 fills 15 cells; a total of 0 leaves the bar empty.
  const int filled = total > 0 ? static_cast<int>(static_cast<long long>(width) * done / total) : 0;
  std::string line = "[" + std::string(filled, '#') + std::string(width - filled, ' ') + "]  " +
                     std::to_string(done) + "/" + std::to_string(total);
  if (done > 0 && elapsed_seconds > 0) {
    const double rate = done / elapsed_seconds;
    char text[64];
    std::snprintf(text, sizeof(text), "  %.1f 个/秒", rate);
    line += text;
    // The rest at the average rate so far: 12 of 24 done in 8 seconds is 1.5 a second, so 8
    // seconds remain, "0:08".
    const long left = std::lround((total - done) / rate);
    std::snprintf(text, sizeof(text), "  剩余 %ld:%02ld", left / 60, left % 60);
    line += text;
  }
  return line;
}

std::string FormatListingProgress(int pages_read, int page_count, int entries_found) {
  std::string line;
  if (page_count > 0) {
    line = "已读取 " + std::to_string(std::min(pages_read, page_count)) + "/" +
           std::to_string(page_count) + " 页  ";
  }
  return line + "找到 " + std::to_string(entries_found) + " 个宝贝";
}

}  // namespace corvane
