#include <winsock2.h>
#include <ws2tcpip.h>
// windows.h after winsock2.h, which it would otherwise replace with the old winsock.h.
#include <windows.h>

#include <cstdint>

#include "sandbox/server_sockets.h"

namespace corvane::sandbox {
namespace {

// Handle values are multiples of four, handed out lowest free first: past this many unused
// values in a row no handle of the process is left to look at.
constexpr int kUnusedRunAtTheEnd = 4096;

}  // namespace

// SO_EXCLUSIVEADDRUSE: on Windows SO_REUSEADDR would let a second server take over a busy port.
void ConfigureListeningSocket(socket_t socket) {
  const BOOL yes = TRUE;
  setsockopt(socket, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes),
             sizeof yes);
}

// Winsock lists no process's connections, and sockets are handles: the process's handle values
// are walked, and those that are sockets with the ports asked for are shut down.
int ShutDownConnections(int local_port, int remote_port, bool abort) {
  int count = 0;
  int unused_run = 0;
  for (std::uintptr_t value = 4; unused_run < kUnusedRunAtTheEnd; value += 4) {
    DWORD flags = 0;
    if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags) == 0) {
      ++unused_run;
      continue;
    }
    unused_run = 0;
    if (ShutDownIfConnection(static_cast<SOCKET>(value), local_port, remote_port, abort)) {
      ++count;
    }
  }
  return count;
}

}  // namespace corvane::sandbox
