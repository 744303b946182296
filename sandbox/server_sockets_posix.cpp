#include <sys/socket.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "sandbox/server_sockets.h"

namespace corvane::sandbox {
// SO_REUSEADDR alone: a restarted simulator binds a port in TIME_WAIT, but without
// cpp-httplib's SO_REUSEPORT a second one cannot share a busy port.
void ConfigureListeningSocket(socket_t socket) {
  const int yes = 1;
  setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

// The sockets are found among the process's descriptors.
int ShutDownConnections(int local_port, int remote_port, bool abort) {
  int count = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    int fd = -1;
    try {
      fd = std::stoi(entry.path().filename().string());
    } catch (...) {
      continue;
    }
    if (ShutDownIfConnection(fd, local_port, remote_port, abort)) ++count;
  }
  return count;
}

}  // namespace corvane::sandbox
