#pragma once

// A flag that lets one thread stop the network requests of others: the copy job's Stop sets it,
// and every request that was given the token gives up within a second and returns empty bytes.
// Safe from any thread.

#include <atomic>

namespace corvane {

class CancelToken {
 public:
  void Cancel() { cancelled_.store(true, std::memory_order_relaxed); }
  void Reset() { cancelled_.store(false, std::memory_order_relaxed); }
  bool cancelled() const { return cancelled_.load(std::memory_order_relaxed); }

 private:
  std::atomic<bool> cancelled_{false};
};

}  // namespace corvane
