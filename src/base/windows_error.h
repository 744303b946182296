#pragma once

// The system's own text for a Windows error code, in UTF-8, for the error strings base's Windows
// forms return (the same place the POSIX forms put strerror's text). Windows builds only; safe
// from any thread.

#include <string>

namespace corvane {

std::string WindowsErrorText(unsigned long code);

}  // namespace corvane
