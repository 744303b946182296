#include "sandbox/server_sockets.h"

// httplib.h brings each platform's socket headers (winsock2 and ws2tcpip on Windows).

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

// Both ends at once: SHUT_RDWR on POSIX, SD_BOTH on Windows.
constexpr int kShutBoth = 2;

}  // namespace

bool ShutDownIfConnection(socket_t socket, int local_port, int remote_port, bool abort) {
  sockaddr_storage local{};
  sockaddr_storage peer{};
  socklen_t local_length = sizeof local;
  socklen_t peer_length = sizeof peer;
  if (getsockname(socket, reinterpret_cast<sockaddr*>(&local), &local_length) != 0 ||
      PortOf(local) != local_port ||
      getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &peer_length) != 0 ||
      (remote_port != -1 && PortOf(peer) != remote_port)) {
    return false;
  }
  if (abort) {
    const linger abort_on_close{1, 0};
    setsockopt(socket, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort_on_close),
               sizeof abort_on_close);
  }
  shutdown(socket, kShutBoth);
  return true;
}

}  // namespace corvane::sandbox
