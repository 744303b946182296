#pragma once

// The Windows error codes of base's Windows forms: the system's own text for a code, in UTF-8,
// and the code's class in the file error classification (file_error.h). Windows builds only;
// safe from any thread.

#include <string>

#include "base/file_error.h"

namespace corvane {

std::string WindowsErrorText(unsigned long code);

// The code's class; kOther for one without a wording of its own.
FileError ClassifyWindowsError(unsigned long code);
// Why the call failed, for a message: the class's wording, or the system's text for kOther
// (file_error_win.cpp).
std::string WindowsErrorReason(unsigned long code);

}  // namespace corvane
