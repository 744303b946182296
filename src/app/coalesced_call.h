#pragma once

// CoalescedCall lets any thread ask an object of the window thread to bring itself up to date:
// Request posts one call to the object's thread, and further requests before that call runs
// are folded into it. Core objects notify from whichever thread changed them; this turns their
// notifications into queued work on the window thread without ever waiting for it. Shared by
// the subscriber closures (shared_ptr), so that a notification still being delivered after the
// object is gone finds it detached and does nothing.

#include <QObject>
#include <QPointer>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace corvane::app {

class CoalescedCall {
 public:
  // `target` lives on the window thread; `call` runs there.
  CoalescedCall(QObject* target, std::function<void()> call);

  // Any thread. Posts the call unless one is already pending.
  void Request();
  // Window thread, before the target goes: later requests do nothing.
  void Detach();

 private:
  std::mutex mutex_;
  QObject* target_;  // protected by mutex_; null once detached
  std::function<void()> call_;
  std::atomic<bool> pending_{false};
};

}  // namespace corvane::app
