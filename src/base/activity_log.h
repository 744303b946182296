#pragma once

// ActivityLog is the sink of the activity lines every job writes ("操作记录"): callers pass whole
// lines (time stamp first, "\r\n" last) and subscribers see them in the order they arrived, so
// each worker's lines keep their order. Owned by the front end; safe from any thread.
// Subscribers are called on the appending thread and must not block or append themselves.

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class ActivityLog {
 public:
  using Subscriber = std::function<void(std::string_view line)>;

  // Appends one line and hands it to every subscriber.
  void Append(std::string line);

  // Registers a subscriber; the returned id removes it again.
  int Subscribe(Subscriber subscriber);
  void Unsubscribe(int id);

  // Every line appended so far, in order.
  std::vector<std::string> Lines() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;                        // protected by mutex_
  std::vector<std::pair<int, Subscriber>> subscribers_;  // protected by mutex_
  int next_id_ = 1;                                       // protected by mutex_
};

}  // namespace corvane
