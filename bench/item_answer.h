#pragma once

// A typical "item_get_response" answer for the benchmarks: about 40 fields, SKUs with
// properties, main and property pictures, food security data and an HTML description of about
// 30 KB with its markup escaped as entities, declared and encoded as UTF-8.

#include <string>
#include <vector>

namespace corvane::bench {

std::string TypicalItemAnswer(int sku_count = 10, size_t desc_bytes = 30 * 1024);

// Every path the copy job reads from one answer, in its order, for an answer with the given
// number of SKUs, main pictures and property pictures.
std::vector<std::string> CopyJobPaths(int sku_count, int item_img_count, int prop_img_count);

}  // namespace corvane::bench
