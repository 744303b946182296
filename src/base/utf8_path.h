#pragma once

// Paths are UTF-8 text in memory (std::string, as every other text) and std::filesystem::path at
// the system. These two functions are the one crossing between them: on Linux the bytes pass as
// they are; on Windows the text becomes UTF-16, which is what the system's wide calls take. A
// path built from a plain std::string instead would go through the ANSI code page there and lose
// every Chinese folder and file name. Plain functions; safe from any thread.

#include <filesystem>
#include <string>
#include <string_view>

namespace corvane {

// The path named by the UTF-8 text. Text that is not UTF-8 cannot name a file on Windows: it
// gives a path that names no file there (its bad bytes become U+FFFD), never an exception.
std::filesystem::path PathFromUtf8(std::string_view utf8);

// The path as UTF-8 text, for messages, log lines and the output paths the core keeps.
std::string PathToUtf8(const std::filesystem::path& path);

// The separator the system writes between folder names ("/" on Linux, "\" on Windows).
inline constexpr char kPathSeparator =
    static_cast<char>(std::filesystem::path::preferred_separator);

// True for a character that separates folder names in a path the user typed: "/", and on Windows
// also "\".
constexpr bool IsPathSeparator(char c) { return c == '/' || c == kPathSeparator; }

}  // namespace corvane
