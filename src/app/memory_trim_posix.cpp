// The POSIX form of app/memory_trim.h (memory_trim_win.cpp is the Windows form).

#include "app/memory_trim.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace corvane::app {

void TrimProcessMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace corvane::app
