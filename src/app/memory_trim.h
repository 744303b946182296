#pragma once

// Gives the memory the window program no longer uses back to the system, which TrayAndExit's
// trimming timer asks for every few seconds. One form per platform, chosen by the folder's
// CMakeLists: memory_trim_posix.cpp (glibc's malloc_trim: freed heap pages go back) and
// memory_trim_win.cpp (SetProcessWorkingSetSize with -1, -1: the working set is emptied, which
// is what the timer exists for there). Safe from any thread.

namespace corvane::app {

void TrimProcessMemory();

}  // namespace corvane::app
