#pragma once

// corvane-sandbox's console, one form per platform (chosen by CMake): how it learns that it
// should end (sandbox_console_posix.cpp: SIGINT or SIGTERM; sandbox_console_win.cpp: Ctrl-C,
// Ctrl-Break or the console closing) and how its standard output carries bytes. Called from
// main's thread only.

namespace corvane::sandbox {

// Routes the stop requests to WaitForStopRequest. Called once, before any other thread starts
// (the server's threads inherit what it sets up).
void RouteStopRequests();

// Standard output carries bytes as written (Windows would turn each "\n" into "\r\n"), so
// --print-config prints the same section on every platform.
void UseBinaryOutput();

// Returns when a stop request has arrived.
void WaitForStopRequest();

}  // namespace corvane::sandbox
