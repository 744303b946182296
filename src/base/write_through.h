#pragma once

// The platform's one way of replacing a file whole (files_posix.cpp, files_win.cpp), under
// ReplaceFileAtomically and WriteFileWhole. Internal to base; safe from any thread.

#include <filesystem>
#include <string>
#include <string_view>

namespace corvane {

// Writes the bytes to a fresh file beside path and renames it over path, so a reader sees the old
// file or the new one, never half of one. A durable write reaches the disk before the rename.
// False, with *error (when given) saying why; the fresh file is then removed.
bool WriteThroughTemporary(const std::filesystem::path& path, std::string_view bytes, bool durable,
                           std::string* error);

}  // namespace corvane
