#pragma once

// LogBox is the "操作记录" box "编辑框2": a read-only text box that shows every ActivityLog line
// in the order the log received it. Lines arrive from any thread (listing threads, copy
// workers); they are queued and shown on the window thread in batches, so a busy job never
// waits for the window. Window thread only, apart from the log's own delivery.

#include <QPlainTextEdit>
#include <deque>
#include <memory>
#include <string>

#include "base/mutex.h"

namespace corvane {
class ActivityLog;
}

namespace corvane::app {

class CoalescedCall;

class LogBox : public QPlainTextEdit {
  Q_OBJECT

 public:
  // `log` must outlive the box.
  explicit LogBox(ActivityLog* log, QWidget* parent = nullptr);
  ~LogBox() override;

  // Shows the lines that have arrived so far now.
  void Flush();

 private:
  struct Pending {
    Mutex mutex;
    std::deque<std::string> lines GUARDED_BY(mutex);
  };

  ActivityLog* log_;
  std::shared_ptr<Pending> pending_;
  std::shared_ptr<CoalescedCall> flush_;
  int subscription_ = 0;
};

}  // namespace corvane::app
