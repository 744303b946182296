#pragma once

// ActivityLog is the sink of the activity lines every job writes ("操作记录"): callers pass whole
// lines (time stamp first, "\r\n" last) and subscribers see them in the order they arrived, so
// each worker's lines keep their order. Owned by the front end; safe from any thread.
// Lines are handed to subscribers outside the log's lock, one line at a time and in order: on the
// appending thread, or, while another thread is already delivering, on that thread (Append may
// then return before its line is delivered), so a slow subscriber never holds up the other
// appending threads. Subscribers may call any method of the log, Append included.

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/mutex.h"

namespace corvane {

class ActivityLog {
 public:
  using Subscriber = std::function<void(std::string_view line)>;

  // Appends one line and hands it to every subscriber.
  void Append(std::string line);

  // Registers a subscriber; the returned id removes it again. A subscriber removed while another
  // thread is delivering may still see the line being delivered.
  int Subscribe(Subscriber subscriber);
  void Unsubscribe(int id);

  // Every line appended so far, in order.
  std::vector<std::string> Lines() const;

 private:
  using SubscriberList = std::vector<std::pair<int, Subscriber>>;

  mutable Mutex mutex_;
  std::vector<std::string> lines_ GUARDED_BY(mutex_);
  // Replaced, never modified, so that delivery can use a snapshot outside the lock.
  std::shared_ptr<const SubscriberList> subscribers_ GUARDED_BY(mutex_) =
      std::make_shared<const SubscriberList>();
  int next_id_ GUARDED_BY(mutex_) = 1;
  std::deque<std::string> pending_ GUARDED_BY(mutex_);
  bool delivering_ GUARDED_BY(mutex_) = false;
};

}  // namespace corvane
