#pragma once

// Paths are UTF-8 `std::string`s in memory; the system sees them as std::filesystem::path, which
// holds UTF-16 on Windows. A narrow string given to a path, a stream or a Windows "A" function
// there goes through the ANSI code page and breaks Chinese names, so every conversion goes
// through these two. Pure functions, safe from any thread.

#include <filesystem>
#include <string>
#include <string_view>

namespace corvane {

inline std::filesystem::path PathFromUtf8(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string Utf8FromPath(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace corvane
