#pragma once

// Searching texts in linear time whatever they hold (Knuth-Morris-Pratt), so that a hostile page
// or answer cannot make a search slow: first occurrence ignoring ASCII letter case, last
// occurrence, and replacing every occurrence ignoring case. Matches never start or end inside a
// UTF-8 character. Stateless; safe from any thread.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane {

inline constexpr size_t kTextNotFound = std::string_view::npos;

// The first occurrence of the pattern in the source at or after `from`, ASCII letters compared
// without regard to case and never starting or ending inside a UTF-8 character of the source;
// kTextNotFound when there is none or the pattern is empty. (base/ascii_text's
// FindIgnoringAsciiCase compares bytes only, for short ASCII needles.)
size_t FindTextIgnoringAsciiCase(std::string_view source, std::string_view pattern,
                                 size_t from = 0);

// The last occurrence of the pattern in the source (exact bytes); kTextNotFound when none.
size_t FindLast(std::string_view source, std::string_view pattern);

// The text with every occurrence of the needle (ASCII letters compared without regard to case)
// replaced by the replacement, taken from left to right without overlaps. An empty needle
// changes nothing.
std::string ReplaceIgnoringAsciiCase(std::string_view text, std::string_view needle,
                                     std::string_view replacement);

// One web address of a text and what takes its place.
struct AddressReplacement {
  std::string address;
  std::string replacement;
};

// The text with every occurrence of each address replaced, ASCII letters compared without regard to
// case, where the occurrence is a whole address: the text ends after it or goes on with a
// character that cannot continue an address (a space or line break, a quote, "<", ">", "(", ")"
// or a character beyond ASCII), and an address without a scheme ("//host/a.jpg") does not
// continue one before it (no letter, digit or one of "-._~:/%+@" just before it), so it is never
// taken for the tail of "http://host/a.jpg". Where several addresses occur at one place the longest
// is taken, so ".../pa.jpg" never rewrites the beginning of ".../pa.jpg_430x430q90.jpg". One pass
// from left to right; a replacement is never searched again.
std::string ReplaceWholeAddresses(std::string_view text,
                                  const std::vector<AddressReplacement>& replacements);

}  // namespace corvane
