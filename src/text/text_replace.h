#pragma once

// Replacing every occurrence of a text, the rewrite every item field goes through. Stateless;
// safe from any thread.

#include <string>
#include <string_view>

namespace corvane {

// The text with every occurrence of `from` replaced by `to`, scanning left to right without
// overlaps; letter case counts. An empty `from` changes nothing.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);

}  // namespace corvane
