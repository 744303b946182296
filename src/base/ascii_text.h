#pragma once

// Small byte-level text helpers the whole program shares: ASCII letter case, trimming and
// hexadecimal digits. They look only at ASCII bytes, so they never split or change a UTF-8
// character. Stateless; safe from any thread.

#include <string>
#include <string_view>

namespace corvane {

// The byte with an ASCII capital letter turned into its small letter; every other byte as it is.
char AsciiLower(char c);
std::string AsciiLowerCopy(std::string_view text);
// True when the two texts are equal once ASCII letters are compared without regard to case.
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b);

// Spaces, tabs, line breaks, vertical tabs and form feeds.
inline constexpr std::string_view kAsciiWhiteSpace = " \t\r\n\v\f";

// The text without the given blank bytes at its start and end (by default spaces and tabs).
std::string_view TrimBlanks(std::string_view text, std::string_view blanks = " \t");

// The value of one hexadecimal digit (either case); -1 for any other byte.
int HexDigitValue(char c);
// The bytes as two hexadecimal digits each, small or capital letters.
std::string HexText(std::string_view bytes, bool capitals = false);
// The digit for a value 0-15.
char HexDigit(int value, bool capitals = false);

}  // namespace corvane
