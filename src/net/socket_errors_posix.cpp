/*
 * Maps Linux errno values to SocketError: network and host unreachable become one kind, and any
 * number not listed, 0 included, becomes kOther.
 */
#include <cerrno>

#include "net/socket_errors.h"

namespace corvane {

SocketError ClassifySocketError(long os_errno) {
  switch (os_errno) {
    case ECONNREFUSED:
      return SocketError::kRefused;
    case ECONNRESET:
      return SocketError::kReset;
    case ETIMEDOUT:
      return SocketError::kTimedOut;
    case ENETUNREACH:
    case EHOSTUNREACH:
      return SocketError::kUnreachable;
    default:
      return SocketError::kOther;
  }
}

}  // namespace corvane
