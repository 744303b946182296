#pragma once

// The platform's code page 936 (GBK) converter behind base/encoding: glibc iconv on Linux
// (code_page_936_iconv.cpp), Windows' own MultiByteToWideChar/WideCharToMultiByte on Windows
// (code_page_936_win.cpp); CMake picks one. Both convert sequence by sequence, so an invalid or
// unmappable sequence costs only itself. Internal to base; safe from any thread.

#include <cstddef>
#include <string>
#include <string_view>

namespace corvane {

enum class CodePageDirection { kToUtf8, kFromUtf8 };

// How many input bytes to skip past a sequence that cannot be converted, given the input and the
// sequence's offset.
using CodePageSkip = size_t (*)(std::string_view in, size_t offset);

// Converts `in` in the given direction; where a sequence cannot be converted it appends `bad` and
// skips skip(in, offset) input bytes.
std::string ConvertCodePage936(CodePageDirection direction, std::string_view in,
                               std::string_view bad, CodePageSkip skip);

}  // namespace corvane
