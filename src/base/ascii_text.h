#pragma once

// Small byte-level text helpers the whole program shares: ASCII letter case, comparing and
// searching without regard to it, blank tests, trimming and hexadecimal digits. They look only at
// ASCII bytes, so they never change a UTF-8 character, and an ASCII needle never matches inside
// one. A search here compares byte by byte and is meant for short needles in headers, names and
// declarations; text/text_search searches long or hostile texts in linear time and never starts
// or ends a match inside a UTF-8 character whatever the needle. Stateless; safe from any thread.

#include <cstddef>
#include <string>
#include <string_view>

namespace corvane {

// The byte with an ASCII capital letter turned into its small letter; every other byte as it is.
char AsciiLower(char c);
std::string AsciiLowerCopy(std::string_view text);
// The byte with an ASCII small letter turned into its capital letter; every other byte as it is.
char AsciiUpper(char c);
std::string AsciiUpperCopy(std::string_view text);
// True for the ASCII letters and digits only (never for a byte of a UTF-8 character, whatever
// the process locale says).
bool IsAsciiAlphanumeric(char c);
// True when the two texts are equal once ASCII letters are compared without regard to case.
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b);
// True when the text begins with the prefix, ASCII letters compared without regard to case.
bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix);
// Where the needle first occurs in the text at or after `from`, ASCII letters compared without
// regard to case; npos when it does not. An empty needle occurs at `from` (when inside the text).
size_t FindIgnoringAsciiCase(std::string_view text, std::string_view needle, size_t from = 0);
bool ContainsIgnoringAsciiCase(std::string_view text, std::string_view needle);

// Spaces, tabs, line breaks, vertical tabs and form feeds.
inline constexpr std::string_view kAsciiWhiteSpace = " \t\r\n\v\f";
// Spaces, tabs and line breaks: the blanks of headers, XML and request fields.
inline constexpr std::string_view kBlanksAndLineBreaks = " \t\r\n";
// Spaces, tabs and the carriage return a CRLF line keeps once split at its "\n": the blanks
// around a value on one line of a settings file.
inline constexpr std::string_view kLineBlanks = " \t\r";

// True when the byte is one of the blanks.
bool IsBlankByte(char c, std::string_view blanks = kAsciiWhiteSpace);
// True when the text holds nothing but the blanks (an empty text too).
bool IsBlankText(std::string_view text, std::string_view blanks = kAsciiWhiteSpace);

// The text without the given blank bytes at its start and end (by default spaces and tabs).
std::string_view TrimBlanks(std::string_view text, std::string_view blanks = " \t");

// The value of one hexadecimal digit (either case); -1 for any other byte.
int HexDigitValue(char c);
// The bytes as two hexadecimal digits each, small or capital letters.
std::string HexText(std::string_view bytes, bool capitals = false);
// The digit for a value 0-15.
char HexDigit(int value, bool capitals = false);

}  // namespace corvane
