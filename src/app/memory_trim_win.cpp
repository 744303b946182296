// The Windows form of app/memory_trim.h (memory_trim_posix.cpp is the POSIX form).

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "app/memory_trim.h"

namespace corvane::app {

void TrimProcessMemory() {
  // -1 for both sizes empties the working set: pages are read back from memory or the page file
  // when next touched.
  SetProcessWorkingSetSize(GetCurrentProcess(), static_cast<SIZE_T>(-1), static_cast<SIZE_T>(-1));
}

}  // namespace corvane::app
