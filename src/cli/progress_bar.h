#pragma once

// The progress lines `corvane-cli` draws on a terminal: while a copy job runs, items done out of
// the total, the rate and the time left; while a listing is read, its pages and entries. Pure
// formatters; the caller draws them.

#include <string>

namespace corvane {

// For example "[##########          ]  12/24  1.5 个/秒  剩余 0:08". The time left is shown once
// at least one item is done; width is the bar's number of cells.
std::string FormatProgress(int done, int total, double elapsed_seconds, int width = 30);

// The progress line of a listing, for example "已读取 2/12 页  找到 20 个宝贝"; before the page
// count is known, only the entries found.
std::string FormatListingProgress(int pages_read, int page_count, int entries_found);

}  // namespace corvane
