#pragma once

// What a socket error number that libcurl reports (CURLINFO_OS_ERRNO) means, so the failure texts
// are worded from one classification: the numbers are errno values on Linux and Winsock codes on
// Windows (socket_errors_posix.cpp / socket_errors_win.cpp). A plain function; any thread.

namespace corvane {

enum class SocketError {
  kOther,        // none, or one that has no wording of its own
  kRefused,      // nothing listens on the port
  kReset,        // the peer reset the connection
  kTimedOut,     // connecting took too long
  kUnreachable,  // no route to the network or the host
};

SocketError ClassifySocketError(long os_errno);

}  // namespace corvane
