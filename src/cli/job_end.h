#pragma once

// How a job ended, handed over from the thread that ended it (the job's end callback) to the
// command's thread. Safe from any thread.

#include <mutex>
#include <optional>

namespace corvane {

template <typename Outcome>
class JobEnd {
 public:
  void Set(const Outcome& outcome) {
    std::scoped_lock lock(mutex_);
    outcome_ = outcome;
  }
  std::optional<Outcome> Get() const {
    std::scoped_lock lock(mutex_);
    return outcome_;
  }

 private:
  mutable std::mutex mutex_;
  std::optional<Outcome> outcome_;  // protected by mutex_
};

}  // namespace corvane
