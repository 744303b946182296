#pragma once

// The few plain TCP socket calls the tests' RequestRecorder makes, one form per platform
// (raw_socket_posix.cpp, raw_socket_win.cpp, chosen by tests/net/CMakeLists.txt). Safe from any
// thread; a socket belongs to one thread at a time.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace corvane {

using RawSocket = std::intptr_t;
inline constexpr RawSocket kNoSocket = -1;

// A TCP socket bound to a free port of 127.0.0.1 (not listening yet); kNoSocket on failure.
RawSocket BoundLoopbackSocket(int* port);
bool Listen(RawSocket socket);
// Waits up to the time for the socket to become readable (or to have a connection waiting).
bool WaitReadable(RawSocket socket, int milliseconds);
RawSocket Accept(RawSocket listener);
// Bytes received (0 at the end, negative on an error).
long Receive(RawSocket socket, char* buffer, size_t size);
// Sends all of it; a peer that has gone is only a failed send.
void SendAll(RawSocket socket, std::string_view bytes);
// The next close sends a reset instead of an orderly end.
void ResetOnClose(RawSocket socket);
// Whether such a reset reaches the client as one: everywhere but under wine, which ends the
// client's read as if the server had closed in order.
bool ResetsReachTheClient();
void CloseSocket(RawSocket socket);

}  // namespace corvane
