#pragma once

// `corvane-cli copy`: runs one copy job over a list file without the window and writes the data
// package. A few lines around the core calls, so that the CLI and the window behave alike.
// Runs on the calling thread; the copy job's workers run beside it.

#include <atomic>
#include <filesystem>
#include <iosfwd>

#include "cli/copy_arguments.h"

namespace corvane {

// Exit statuses of the copy command.
inline constexpr int kExitAllCopied = 0;
inline constexpr int kExitCouldNotStart = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitSomeNotCopied = 3;

struct CopyCommandIo {
  std::istream* in = nullptr;    // the list when --list is "-"
  std::ostream* out = nullptr;   // the summary lines
  std::ostream* err = nullptr;   // activity lines, messages, the progress line
  bool err_is_terminal = false;  // draw the progress line
  // Incremented by the front end's SIGINT handler: the first stops like "是" (the finished rows
  // are written), the second like "否".
  const std::atomic<int>* interrupts = nullptr;
  // Readable whenever an interrupt arrived (the handler writes a byte), so that the command
  // answers it at once; -1 = poll the counter only.
  int interrupt_fd = -1;
  // Set by the command just before the job starts: until then the front end's handler ends the
  // run at once (128 + the signal), nothing written; from then on it counts the signal in
  // *interrupts. nullptr = signals are counted throughout.
  std::atomic<bool>* job_started = nullptr;
  // The number of the last counted signal (SIGINT, SIGTERM or SIGHUP); 0 = none.
  const std::atomic<int>* last_signal = nullptr;
};

// Runs the job and returns the exit status.
int RunCopyCommand(const CopyArguments& args, const std::filesystem::path& program_dir,
                   const CopyCommandIo& io);

}  // namespace corvane
