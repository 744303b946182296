#include <fcntl.h>
#include <io.h>
#include <signal.h>
#include <windows.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "cli/console.h"

namespace corvane {
namespace {

ConsoleStops* installed_stops = nullptr;

// Ctrl-C is SIGINT, Ctrl-Break SIGBREAK, closing the console window, logging off and shutting
// down SIGTERM: the same exit statuses as the POSIX signals' 128 + number.
int SignalNumberFor(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
      return SIGINT;
    case CTRL_BREAK_EVENT:
      return SIGBREAK;
    default:
      return SIGTERM;
  }
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
  ConsoleStops& stops = *installed_stops;
  const int signal_number = SignalNumberFor(event);
  if (!stops.job_started.load()) {
    const char* message = stops.abort_message.load();
    if (message != nullptr) {
      [[maybe_unused]] const int w = ::_write(2, message, static_cast<unsigned>(strlen(message)));
    }
    _exit(128 + signal_number);
  }
  stops.last_signal.store(signal_number);
  stops.interrupts.fetch_add(1);
  // Windows ends the process as soon as a close, log-off or shut-down handler returns: this one
  // holds on so the job can stop and write what it has in the seconds Windows grants.
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) Sleep(INFINITE);
  return TRUE;
}

}  // namespace

void InstallStopHandlers(ConsoleStops* stops) {
  installed_stops = stops;
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

// Standard error too: the progress line's "\r" must stay a carriage return alone.
void UseBinaryStandardStreams() {
  _setmode(0, _O_BINARY);
  _setmode(1, _O_BINARY);
  _setmode(2, _O_BINARY);
}

bool StandardErrorIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

// The console handlers have no descriptor to wake a waiter: the wait is a short sleep, and the
// copy command checks the stop count after each one.
void WaitForStopOrTimeout(int /*wake_fd*/, int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace corvane
