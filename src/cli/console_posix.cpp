/*
 * Turns a stop signal into an immediate exit or, once job_started is set, into a count and a byte
 * in a pipe. WaitForStopOrTimeout polls the pipe's read end, so a counted stop cuts the wait
 * short.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "cli/console.h"

namespace corvane {
namespace {

ConsoleStops* installed_stops = nullptr;
int wake_pipe[2] = {-1, -1};

void OnSignal(int signal_number) {
  ConsoleStops& stops = *installed_stops;
  if (!stops.job_started.load()) {
    const char* message = stops.abort_message.load();
    if (message != nullptr) {
      // A signal handler may use only async-signal-safe calls: write and _exit qualify, while
      // streams and exit could hang on a lock the interrupted thread holds.
      [[maybe_unused]] const ssize_t w = write(STDERR_FILENO, message, strlen(message));
    }
    _exit(128 + signal_number);
  }
  stops.last_signal.store(signal_number);
  // Counted before the byte is written, so a waiter woken by the pipe already sees the new count.
  stops.interrupts.fetch_add(1);
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = write(wake_pipe[1], &byte, 1);
}

}  // namespace

// SIGINT, SIGTERM and SIGHUP are the stops; SIGPIPE is ignored.
void InstallStopHandlers(ConsoleStops* stops) {
  installed_stops = stops;
  if (pipe(wake_pipe) == 0) {
    fcntl(wake_pipe[0], F_SETFL, O_NONBLOCK);
    // With a non-blocking write end, a full pipe cannot hang the handler; the lost byte does not
    // matter, as the count is kept apart.
    fcntl(wake_pipe[1], F_SETFL, O_NONBLOCK);
    stops->wake_fd = wake_pipe[0];
  }
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

void UseBinaryStandardStreams() {}

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

void WaitForStopOrTimeout(int wake_fd, int milliseconds) {
  if (wake_fd < 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    return;
  }
  pollfd fd = {wake_fd, POLLIN, 0};
  if (poll(&fd, 1, milliseconds) > 0) {
    char drain[64];
    [[maybe_unused]] const ssize_t n = read(wake_fd, drain, sizeof(drain));
  }
}

}  // namespace corvane
