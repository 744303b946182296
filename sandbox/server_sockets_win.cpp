#include <winsock2.h>
#include <ws2tcpip.h>
// windows.h after winsock2.h, which it would otherwise replace with the old winsock.h.
#include <windows.h>

#include <cstdint>

#include "sandbox/server_sockets.h"

namespace corvane::sandbox {
namespace {

int PortOf(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) {
    return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  }
  if (address.ss_family == AF_INET6) {
    return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  }
  return -1;
}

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
    const SOCKET socket = static_cast<SOCKET>(value);
    sockaddr_storage local{};
    sockaddr_storage peer{};
    int local_length = sizeof local;
    int peer_length = sizeof peer;
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&local), &local_length) != 0 ||
        PortOf(local) != local_port ||
        getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &peer_length) != 0 ||
        (remote_port != -1 && PortOf(peer) != remote_port)) {
      continue;
    }
    if (abort) {
      const linger abort_on_close{1, 0};
      setsockopt(socket, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort_on_close),
                 sizeof abort_on_close);
    }
    shutdown(socket, SD_BOTH);
    ++count;
  }
  return count;
}

}  // namespace corvane::sandbox
