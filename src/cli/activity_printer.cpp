#include "cli/activity_printer.h"

#include <ostream>

#include "base/utf8_path.h"

namespace corvane {

ActivityPrinter::ActivityPrinter(std::ostream& err, bool err_is_terminal,
                                 const std::string& log_path)
    : err_(err), err_is_terminal_(err_is_terminal), log_file_wanted_(!log_path.empty()) {
  if (log_file_wanted_) log_file_.open(PathFromUtf8(log_path), std::ios::binary | std::ios::app);
}

bool ActivityPrinter::ready() const {
  MutexLock lock(&mutex_);
  return !log_file_wanted_ || log_file_.is_open();
}

void ActivityPrinter::Follow(ActivityLog& log) {
  if (!ready()) return;
  log.Subscribe([this](std::string_view line) { Line(line); });
}

void ActivityPrinter::Line(std::string_view line) {
  MutexLock lock(&mutex_);
  if (log_file_.is_open()) log_file_ << line << std::flush;
  std::string_view text = line;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  if (err_is_terminal_) err_ << "\r\x1b[K";
  err_ << text << "\n";
  if (err_is_terminal_ && !progress_.empty()) err_ << progress_;
  err_.flush();
}

void ActivityPrinter::Progress(std::string progress) {
  if (!err_is_terminal_) return;
  MutexLock lock(&mutex_);
  progress_ = std::move(progress);
  err_ << "\r\x1b[K" << progress_ << std::flush;
}

void ActivityPrinter::EndProgress() {
  MutexLock lock(&mutex_);
  if (!progress_.empty()) err_ << "\r\x1b[K" << std::flush;
  progress_.clear();
}

}  // namespace corvane
