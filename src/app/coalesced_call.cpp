#include "app/coalesced_call.h"

#include <QMetaObject>

namespace corvane::app {

CoalescedCall::CoalescedCall(QObject* target, std::function<void()> call)
    : target_(target), call_(std::move(call)) {}

void CoalescedCall::Request() {
  if (pending_.exchange(true)) return;
  // Posting only queues an event for the target's thread; the lock keeps the target alive
  // until the event is queued (a destroyed object's queued events are dropped with it).
  std::scoped_lock lock(mutex_);
  if (target_ == nullptr) return;
  QMetaObject::invokeMethod(
      target_,
      [this] {
        pending_.store(false);
        call_();
      },
      Qt::QueuedConnection);
}

void CoalescedCall::Detach() {
  std::scoped_lock lock(mutex_);
  target_ = nullptr;
}

}  // namespace corvane::app
