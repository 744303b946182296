/*
 * Does the same mapping for Winsock's WSA codes, whose values differ from the errno constants, so
 * plain ECONNREFUSED would not match here.
 */
#include <winsock2.h>

#include "net/socket_errors.h"

namespace corvane {

SocketError ClassifySocketError(long os_errno) {
  switch (os_errno) {
    case WSAECONNREFUSED:
      return SocketError::kRefused;
    case WSAECONNRESET:
      return SocketError::kReset;
    case WSAETIMEDOUT:
      return SocketError::kTimedOut;
    case WSAENETUNREACH:
    case WSAEHOSTUNREACH:
      return SocketError::kUnreachable;
    default:
      return SocketError::kOther;
  }
}

}  // namespace corvane
