#pragma once

// How a job ended, handed over from the thread that ended it (the job's end callback) to the
// command's thread. Safe from any thread.

#include <optional>

#include "base/mutex.h"

namespace corvane {

template <typename Outcome>
class JobEnd {
 public:
  void Set(const Outcome& outcome) {
    MutexLock lock(&mutex_);
    outcome_ = outcome;
  }
  std::optional<Outcome> Get() const {
    MutexLock lock(&mutex_);
    return outcome_;
  }

 private:
  mutable Mutex mutex_;
  std::optional<Outcome> outcome_ GUARDED_BY(mutex_);
};

}  // namespace corvane
