#pragma once

// `corvane-cli list`: collects the items behind an address (one item, a shop category, a whole
// shop) into a list file that `corvane-cli copy --list` reads as it is. A few lines around a
// Session's collector, list and log, the same the window collects with, so that the CLI and the
// window collect alike. Runs on the calling thread and waits until every listing thread has ended.

#include <filesystem>
#include <iosfwd>

#include "cli/list_arguments.h"

namespace corvane {

// Exit statuses of the list command (2, bad usage, is shared with copy).
inline constexpr int kListExitFound = 0;
inline constexpr int kListExitNotWritten = 1;
inline constexpr int kListExitBadList = 2;  // --append over a file with unusable lines
inline constexpr int kListExitSomePagesFailed = 3;
inline constexpr int kListExitNothingFound = 4;
inline constexpr int kListExitNotRecognised = 5;
inline constexpr int kListExitPageUnreadable = 6;

struct ListCommandIo {
  std::ostream* out = nullptr;   // the list when --out is "-"
  std::ostream* err = nullptr;   // activity lines, messages, the progress line
  bool err_is_terminal = false;  // draw the progress line
};

// Runs the command and returns the exit status.
int RunListCommand(const ListArguments& args, const std::filesystem::path& program_dir,
                   const ListCommandIo& io);

}  // namespace corvane
