#pragma once

// Qt text from the UTF-8 texts of the core and of the window's own captions, and back. The core
// keeps text as UTF-8 std::string; only the window speaks QString. Paths cross between QString
// and std::filesystem::path through UTF-16, which both platforms convert exactly (a narrow
// std::string made into a path on Windows would go through the ANSI code page and break Chinese
// names); between the core's UTF-8 text and a path through base/utf8_path.h.

#include <QString>
#include <filesystem>
#include <string>

namespace corvane::app {

inline QString FromUtf8(const char* utf8) { return QString::fromUtf8(utf8); }
inline QString FromUtf8(const std::string& utf8) { return QString::fromStdString(utf8); }
inline std::string ToUtf8(const QString& text) { return text.toStdString(); }

inline std::filesystem::path PathFromQt(const QString& path) {
  return std::filesystem::path(path.toStdU16String());
}
inline QString QtFromPath(const std::filesystem::path& path) {
  return QString::fromStdU16String(path.u16string());
}

}  // namespace corvane::app
