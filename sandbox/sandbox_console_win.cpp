#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "sandbox/sandbox_console.h"

namespace corvane::sandbox {
namespace {

std::mutex stop_mutex;
std::condition_variable stop_arrived;
bool stop_requested = false;  // guarded by stop_mutex

// Runs on a thread the system starts for each console event.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  {
    std::scoped_lock lock(stop_mutex);
    stop_requested = true;
  }
  stop_arrived.notify_all();
  // Windows ends the process as soon as a close, log-off or shut-down handler returns: this one
  // holds on while main stops the server (the process then ends from main).
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) Sleep(INFINITE);
  return TRUE;
}

}  // namespace

void RouteStopRequests() { SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }

void UseBinaryOutput() { _setmode(_fileno(stdout), _O_BINARY); }

void WaitForStopRequest() {
  std::unique_lock lock(stop_mutex);
  stop_arrived.wait(lock, [] { return stop_requested; });
}

}  // namespace corvane::sandbox
