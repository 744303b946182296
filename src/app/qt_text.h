#pragma once

// Qt text from the UTF-8 texts of the core and of the window's own captions, and back. The core
// keeps text as UTF-8 std::string; only the window speaks QString.

#include <QString>
#include <string>

namespace corvane::app {

inline QString FromUtf8(const char* utf8) { return QString::fromUtf8(utf8); }
inline QString FromUtf8(const std::string& utf8) { return QString::fromStdString(utf8); }
inline std::string ToUtf8(const QString& text) { return text.toStdString(); }

}  // namespace corvane::app
