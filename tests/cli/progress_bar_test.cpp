/*
 * Checks the progress line text: bar, count, rate and time left.
 */
#include "cli/progress_bar.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(ProgressBarTest, ShowsDoneTotalRateAndTimeLeft) {
  EXPECT_EQ(FormatProgress(0, 10, 0.0, 10), "[          ]  0/10");
  // 5 items in 2.0 s make 2.5 a second, so the other 5 take 2 s.
  EXPECT_EQ(FormatProgress(5, 10, 2.0, 10), "[#####     ]  5/10  2.5 个/秒  剩余 0:02");
  EXPECT_EQ(FormatProgress(10, 10, 4.0, 10), "[##########]  10/10  2.5 个/秒  剩余 0:00");
  // 1 item in 90 s with 2 left: 3 minutes.
  EXPECT_EQ(FormatProgress(1, 3, 90.0, 3), "[#  ]  1/3  0.0 个/秒  剩余 3:00");
}

TEST(ProgressBarTest, CountsOutsideTheRangeAreClamped) {
  // Clamping precedes the rate: 10.0, not 12.0.
  EXPECT_EQ(FormatProgress(12, 10, 1.0, 4), "[####]  10/10  10.0 个/秒  剩余 0:00");
  EXPECT_EQ(FormatProgress(-1, 0, 1.0, 4), "[    ]  0/0");
}

}  // namespace
}  // namespace corvane
