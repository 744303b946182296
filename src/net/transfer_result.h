#pragma once

// TransferResult is what one HTTP transfer of the system comes back with: the final status, the
// body, and, when it failed, why, in words a seller can act on ("HTTP 404", "连接超时",
// "连接被拒绝", "已取消"). The error text names the kind of failure only: it never holds an
// address, a query, a key or a secret, so it may go into the activity log as it stands. A plain
// value; safe to copy between threads.

#include <string>
#include <utility>

namespace corvane {

struct TransferResult {
  long status = 0;    // status of the final response; 0 when none arrived
  std::string error;  // why the transfer failed; empty when it succeeded
  std::string body;   // the whole body; empty when the transfer failed

  // True when the transfer succeeded: a final status below 400, no transport error, the body
  // within its cap. A success may still carry an empty body.
  bool ok() const { return error.empty(); }

  static TransferResult Success(std::string body, long status = 200) {
    TransferResult result;
    result.status = status;
    result.body = std::move(body);
    return result;
  }
  // `error` must not be empty.
  static TransferResult Failure(std::string error, long status = 0) {
    TransferResult result;
    result.status = status;
    result.error = std::move(error);
    return result;
  }
};

}  // namespace corvane
