#pragma once

// The console side of corvane-cli, one form per platform (console_posix.cpp: signals and a wake-up
// pipe; console_win.cpp: SetConsoleCtrlHandler), chosen by CMake: the stop handlers, whether
// standard error is a terminal and the wait between progress lines.
// main owns the one ConsoleStops; the handlers run on whatever thread the system picks and touch
// only its atomics (and the wake-up descriptor); everything else is called from main's thread.

#include <atomic>

namespace corvane {

struct ConsoleStops {
  // Until the copy job is about to start, a stop writes *abort_message to standard error and
  // ends the run at once with 128 + the signal's number (nothing has been written by then); from
  // then on stops are counted and the copy command stops the job.
  std::atomic<bool> job_started{false};
  std::atomic<const char*> abort_message{nullptr};
  std::atomic<int> interrupts{0};
  std::atomic<int> last_signal{0};
  int wake_fd = -1;  // readable after each counted stop; -1 when the platform has none
};

// Installs the handlers that fill *stops, which must live until the process ends. Called once,
// before anything else runs. A closed standard output or error must not end the run (the package
// and --remaining are still written): a failed write to them is only a failed write.
void InstallStopHandlers(ConsoleStops* stops);

// Standard input and output carry bytes as they are: a list file read from "-" or written to "-"
// keeps its "\r\n" line ends and any 0x1A byte (Windows' text mode would change both). Called
// once, at the start of main.
void UseBinaryStandardStreams();

bool StandardErrorIsTerminal();

// Waits until a stop arrives on wake_fd or the time is up.
void WaitForStopOrTimeout(int wake_fd, int milliseconds);

}  // namespace corvane
