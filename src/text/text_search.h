#pragma once

// Searching texts in linear time whatever they hold (Knuth-Morris-Pratt), so that a hostile page
// or answer cannot make a search slow: first occurrence ignoring ASCII letter case, last
// occurrence, and replacing every occurrence ignoring case. Matches never start or end inside a
// UTF-8 character. Stateless; safe from any thread.

#include <cstddef>
#include <string>
#include <string_view>

namespace corvane {

inline constexpr size_t kTextNotFound = std::string_view::npos;

// The first occurrence of the pattern in the source at or after `from`, ASCII letters compared
// without regard to case; kTextNotFound when there is none or the pattern is empty.
size_t FindIgnoringAsciiCase(std::string_view source, size_t from, std::string_view pattern);

// The last occurrence of the pattern in the source (exact bytes); kTextNotFound when none.
size_t FindLast(std::string_view source, std::string_view pattern);

// The text with every occurrence of the needle (ASCII letters compared without regard to case)
// replaced by the replacement, taken from left to right without overlaps. An empty needle
// changes nothing.
std::string ReplaceIgnoringAsciiCase(std::string_view text, std::string_view needle,
                                     std::string_view replacement);

}  // namespace corvane
