#pragma once

// Cutting pieces out of page texts by the markers around them: the text between a start and an
// end marker, and the text after the last marker. Plain functions over UTF-8 text, stateless and
// safe from any thread; they run in time linear in the lengths of the text and the markers.

#include <string>
#include <string_view>

namespace corvane {

// The text between the first occurrence of `start` in `source` and the first occurrence of `end`
// after it. In both markers every "#引号" is first replaced by a double quote. Both searches
// ignore the case of ASCII letters (other letters must match exactly). An empty start marker
// stands at the beginning of any non-empty source, so the result is then the source up to the
// first `end`. The result is empty when the source is empty, when either marker does not occur,
// or when `end` is empty. A match never begins or ends inside a well-formed UTF-8 character of
// the source, even for markers that are not valid UTF-8.
std::string TextBetween(std::string_view source, std::string_view start, std::string_view end);

// The text after the last occurrence of `marker` in `source` (letter case counts); empty when the
// marker is empty or does not occur. As in TextBetween, an occurrence never begins or ends inside
// a well-formed UTF-8 character.
std::string TextAfterLast(std::string_view source, std::string_view marker);

// The text without its leading and trailing blanks (spaces, tabs, line breaks, vertical tabs and
// form feeds).
std::string_view TrimBlanks(std::string_view text);

}  // namespace corvane
