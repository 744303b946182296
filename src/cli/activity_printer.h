#pragma once

// ActivityPrinter writes a command's activity lines to its error stream — above the progress line
// on a terminal — and, when asked, to a log file. Lines arrive from the job's threads; safe from
// any thread.

#include <fstream>
#include <iosfwd>
#include <string>
#include <string_view>

#include "base/activity_log.h"
#include "base/mutex.h"

namespace corvane {

class ActivityPrinter {
 public:
  // `log_path` empty: no log file.
  ActivityPrinter(std::ostream& err, bool err_is_terminal, const std::string& log_path);
  // False when a log file was asked for and could not be opened; check it before the run
  // starts anything.
  bool ready() const;
  // Hands every line of the log to this printer from now on; nothing when it is not ready().
  void Follow(ActivityLog& log);

  // One activity line (its "\r\n" is dropped on the stream, kept in the log file).
  void Line(std::string_view line);
  // Replaces the progress line (drawn only on a terminal).
  void Progress(std::string progress);
  // Clears the progress line.
  void EndProgress();

 private:
  std::ostream& err_;
  const bool err_is_terminal_;
  const bool log_file_wanted_;
  mutable Mutex mutex_;
  std::ofstream log_file_ GUARDED_BY(mutex_);
  std::string progress_ GUARDED_BY(mutex_);
};

}  // namespace corvane
