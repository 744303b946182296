#pragma once

// CoalescedCall lets any thread ask an object of the window thread to bring itself up to date:
// Request has the call run once on the object's thread, and further requests before it runs
// are folded into it. Core objects notify from whichever thread changed them; this turns their
// notifications into queued work on the window thread without ever waiting for it. Shared by
// the subscriber closures (shared_ptr), so that a notification still being delivered after the
// object is gone finds it detached and does nothing.

#include <QObject>
#include <atomic>
#include <functional>

#include "base/mutex.h"

namespace corvane::app {

class CoalescedCall : public QObject {
  Q_OBJECT

 public:
  // Lives on the thread of `target`, the window thread; `call` runs there.
  CoalescedCall(QObject* target, std::function<void()> call);

  // Any thread. Queues the call unless one is already queued.
  void Request();
  // Window thread, before the target goes: later requests do nothing.
  void Detach();

 signals:
  void Requested();

 private:
  void Run();

  Mutex mutex_;
  bool attached_ GUARDED_BY(mutex_) = true;
  std::function<void()> call_;
  std::atomic<bool> pending_{false};
};

}  // namespace corvane::app
