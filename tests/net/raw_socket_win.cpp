/*
 * Carries out the recorder's socket calls through Winsock, casting between SOCKET and RawSocket.
 * BoundLoopbackSocket is the one that starts Winsock, so it has to come first; the recorder's
 * other calls work on the listener it returns or on connections accepted from it.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include "net/raw_socket.h"

namespace corvane {
namespace {

SOCKET Native(RawSocket socket) { return static_cast<SOCKET>(socket); }

// Winsock must be started once per process before its first call; cpp-httplib and libcurl do
// it too, and the count makes that harmless.
void StartWinsock() {
  // The initialiser of a local static runs once, even when several threads arrive here together.
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  (void)started;
}

}  // namespace

RawSocket BoundLoopbackSocket(int* port) {
  StartWinsock();
  // Overlapped is also what a plain socket() call would give. The no-inherit flag keeps child
  // processes from holding the port open after this process has closed it.
  const SOCKET s = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                              WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) return kNoSocket;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // As port 0 asks for any free port, the number is known only from getsockname after the bind.
  address.sin_port = 0;
  int length = sizeof(address);
  if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    closesocket(s);
    return kNoSocket;
  }
  *port = ntohs(address.sin_port);
  return static_cast<RawSocket>(s);
}

bool Listen(RawSocket socket) { return listen(Native(socket), 16) == 0; }

bool WaitReadable(RawSocket socket, int milliseconds) {
  WSAPOLLFD p{};
  p.fd = Native(socket);
  p.events = POLLRDNORM;
  // A failed poll returns a negative number and so counts as not readable, just like a timeout.
  return WSAPoll(&p, 1, milliseconds) > 0;
}

RawSocket Accept(RawSocket listener) {
  const SOCKET s = accept(Native(listener), nullptr, nullptr);
  return s == INVALID_SOCKET ? kNoSocket : static_cast<RawSocket>(s);
}

long Receive(RawSocket socket, char* buffer, size_t size) {
  // Winsock takes the size as an int, so it must fit one; the recorder's buffer has 4096 bytes.
  return recv(Native(socket), buffer, static_cast<int>(size), 0);
}

void SendAll(RawSocket socket, std::string_view bytes) {
  while (!bytes.empty()) {
    const int n = send(Native(socket), bytes.data(), static_cast<int>(bytes.size()), 0);
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

void ResetOnClose(RawSocket socket) {
  // On with a time of zero: closesocket() then resets the connection instead of ending it in
  // order.
  const linger abort{1, 0};
  setsockopt(Native(socket), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort),
             sizeof(abort));
}

// wine's ntdll exports wine_get_version; Windows' own does not.
bool ResetsReachTheClient() {
  // GetModuleHandleW takes no reference, so there is nothing to free. Without a handle the answer
  // is the one for Windows.
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll == nullptr || GetProcAddress(ntdll, "wine_get_version") == nullptr;
}

void CloseSocket(RawSocket socket) { closesocket(Native(socket)); }

}  // namespace corvane
