#pragma once

// The progress line `corvane-cli` draws on a terminal while a copy job runs: items done out of
// the total, the rate and the time left. A pure formatter; the caller draws it.

#include <string>

namespace corvane {

// For example "[##########          ]  12/24  1.5 个/秒  剩余 0:08". The time left is shown once
// at least one item is done; width is the bar's number of cells.
std::string FormatProgress(int done, int total, double elapsed_seconds, int width = 30);

}  // namespace corvane
