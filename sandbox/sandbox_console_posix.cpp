#include <pthread.h>
#include <signal.h>

#include "sandbox/sandbox_console.h"

namespace corvane::sandbox {
namespace {

sigset_t StopSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  return signals;
}

}  // namespace

// The server threads inherit this mask, so the two signals reach only sigwait below. A client
// that goes away mid-answer must not end the simulator.
void RouteStopRequests() {
  const sigset_t signals = StopSignals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

void UseBinaryOutput() {}

void WaitForStopRequest() {
  const sigset_t signals = StopSignals();
  int received = 0;
  sigwait(&signals, &received);
}

}  // namespace corvane::sandbox
