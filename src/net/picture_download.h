#pragma once

// PictureDownload is what a picture download comes back with when its body is streamed to disk
// instead of being held in memory: the transfer's outcome, the body's first bytes (enough to
// tell the picture type) and length, and the temporary file that holds the body. A movable
// value; whoever holds it owns the temporary file (commit it or let it be removed).

#include <cstddef>
#include <string>
#include <string_view>

#include "base/temporary_file.h"
#include "net/transfer_result.h"

namespace corvane {

struct PictureDownload {
  // How many of the first bytes are kept in `head`.
  static constexpr size_t kHeadBytes = 16;

  TransferResult result;  // status and failure; its body stays empty
  std::string head;       // the first kHeadBytes bytes of the body (fewer when it is shorter)
  size_t size = 0;        // bytes of the body received
  // Holds the whole body when the transfer succeeded and write_error is empty; closed and
  // removed otherwise.
  TemporaryFile file;
  // Why the body could not be kept on disk (the temporary file could not be made or written);
  // the transfer itself went on, so `result`, `head` and `size` still tell how it went.
  std::string write_error;

  // Streams a piece of the body: counted, its start kept in head, written to the file unless a
  // write already failed (then the file is dropped and write_error says why).
  void Append(std::string_view bytes) {
    if (head.size() < kHeadBytes) head.append(bytes.substr(0, kHeadBytes - head.size()));
    size += bytes.size();
    if (!write_error.empty() || !file.is_open()) return;
    if (!file.Write(bytes, &write_error)) file.Discard();
  }

  // The outcome of a download that failed: nothing received is kept.
  void Fail(TransferResult failure) {
    result = std::move(failure);
    file.Discard();
  }
};

}  // namespace corvane
