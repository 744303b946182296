#include "app/coalesced_call.h"

namespace corvane::app {

CoalescedCall::CoalescedCall(QObject* target, std::function<void()> call) : call_(std::move(call)) {
  moveToThread(target->thread());
  // Queued: emitting from any thread only posts an event to the window thread.
  connect(
      this, &CoalescedCall::Requested, target, [this] { Run(); }, Qt::QueuedConnection);
}

void CoalescedCall::Request() {
  if (pending_.exchange(true)) return;
  // The lock keeps Detach from completing while the event is being queued; a queued event of a
  // target that is gone is dropped with it.
  MutexLock lock(&mutex_);
  if (attached_) emit Requested();
}

void CoalescedCall::Detach() {
  MutexLock lock(&mutex_);
  attached_ = false;
  disconnect(this, &CoalescedCall::Requested, nullptr, nullptr);
}

void CoalescedCall::Run() {
  pending_.store(false);
  call_();
}

}  // namespace corvane::app
