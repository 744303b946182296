#pragma once

// Qt text from the UTF-8 texts of the core and of the window's own captions.

#include <QString>
#include <string>

namespace corvane::app {

inline QString U(const char* utf8) { return QString::fromUtf8(utf8); }
inline QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

}  // namespace corvane::app
