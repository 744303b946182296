#pragma once

// Whether permission bits stop this test process, for the tests of what Corvane does when a folder
// or file refuses it: one form per platform (platform_posix.cpp, platform_win.cpp). Any thread.

namespace corvane::testing_support {

// True when a folder without write permission stops this process from writing into it and a file
// without read permission from reading it: on Linux for every user but root; never on Windows,
// where those bits only set a file's read-only attribute, which folders ignore.
bool PermissionBitsApply();

}  // namespace corvane::testing_support
