#pragma once

// Replacing every occurrence of a text, the rewrite every item field goes through. Stateless;
// safe from any thread.

#include <string>
#include <string_view>

namespace corvane {

// The text with every occurrence of `from` replaced by `to`, scanning left to right without
// overlaps; letter case counts. An empty `from` changes nothing.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);

// HTML text as a person reads it: the character references "&amp;", "&lt;", "&gt;", "&quot;",
// "&apos;", "&nbsp;" (a space) and numeric ones ("&#174;", "&#x1F600;") become their characters,
// once, so "&amp;lt;" reads "&lt;". Anything else, a reference to no character (0, a surrogate,
// past U+10FFFF) included, stays as it is.
std::string DecodeCharacterReferences(std::string_view html);

}  // namespace corvane
