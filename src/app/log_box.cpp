#include "app/log_box.h"

#include <QScrollBar>

#include "app/coalesced_call.h"
#include "base/activity_log.h"

namespace corvane::app {

LogBox::LogBox(ActivityLog* log, QWidget* parent)
    : QPlainTextEdit(parent), log_(log), pending_(std::make_shared<Pending>()) {
  setReadOnly(true);
  setUndoRedoEnabled(false);
  flush_ = std::make_shared<CoalescedCall>(this, [this] { Flush(); });
  subscription_ = log_->Subscribe([pending = pending_, flush = flush_](std::string_view line) {
    {
      MutexLock lock(&pending->mutex);
      pending->lines.emplace_back(line);
    }
    flush->Request();
  });
}

LogBox::~LogBox() {
  flush_->Detach();
  log_->Unsubscribe(subscription_);
}

void LogBox::Flush() {
  std::deque<std::string> lines;
  {
    MutexLock lock(&pending_->mutex);
    lines.swap(pending_->lines);
  }
  if (lines.empty()) return;
  QString text;
  for (std::string& line : lines) {
    // Each line ends with "\r\n"; the box starts a new paragraph per line instead.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (!text.isEmpty()) text += QLatin1Char('\n');
    text += QString::fromStdString(line);
  }
  appendPlainText(text);
  verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

}  // namespace corvane::app
