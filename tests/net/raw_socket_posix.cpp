/*
 * Carries out the recorder's socket calls on POSIX file descriptors, which are widened to
 * RawSocket and narrowed again for each call. A listener passes through BoundLoopbackSocket,
 * Listen, WaitReadable and Accept in that order. Failures come back as kNoSocket, false or a
 * negative count.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "net/raw_socket.h"

namespace corvane {

RawSocket BoundLoopbackSocket(int* port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return kNoSocket;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free one; getsockname reads back which it was.
  address.sin_port = 0;
  socklen_t length = sizeof(address);
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(fd);
    return kNoSocket;
  }
  *port = ntohs(address.sin_port);
  return fd;
}

bool Listen(RawSocket socket) { return listen(static_cast<int>(socket), 16) == 0; }

bool WaitReadable(RawSocket socket, int milliseconds) {
  pollfd p{static_cast<int>(socket), POLLIN, 0};
  // Also true when the peer has hung up or the socket has an error; the next receive then tells.
  return poll(&p, 1, milliseconds) > 0;
}

RawSocket Accept(RawSocket listener) {
  const int fd = accept4(static_cast<int>(listener), nullptr, nullptr, SOCK_CLOEXEC);
  return fd < 0 ? kNoSocket : fd;
}

long Receive(RawSocket socket, char* buffer, size_t size) {
  return recv(static_cast<int>(socket), buffer, size, 0);
}

void SendAll(RawSocket socket, std::string_view bytes) {
  while (!bytes.empty()) {
    // send may take only part of the bytes, so the loop goes on with the rest. MSG_NOSIGNAL stops
    // a vanished peer from raising SIGPIPE, which by default ends the process.
    const ssize_t n = send(static_cast<int>(socket), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

void ResetOnClose(RawSocket socket) {
  // Lingering switched on with a time of zero makes close() drop the connection with a reset.
  const linger abort{1, 0};
  setsockopt(static_cast<int>(socket), SOL_SOCKET, SO_LINGER, &abort, sizeof(abort));
}

bool ResetsReachTheClient() { return true; }

void CloseSocket(RawSocket socket) { close(static_cast<int>(socket)); }

}  // namespace corvane
