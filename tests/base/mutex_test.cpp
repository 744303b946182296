#include "base/mutex.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace corvane {
namespace {

// A counter handed between threads: every waiter sees every step, in order, under the lock.
TEST(MutexTest, AWaiterSeesEachChangeMadeUnderTheLockAndGivesTheLockBackWhileItWaits) {
  Mutex mutex;
  CondVar changed;
  int turn = 0;  // guarded by mutex
  std::vector<int> seen;
  std::thread other([&] {
    MutexLock lock(&mutex);
    for (int step = 1; step <= 3; ++step) {
      // Waiting gives the lock back, so the main thread can take its turn.
      while (turn % 2 == 0) changed.Wait(&mutex);
      seen.push_back(turn);
      ++turn;
      changed.NotifyAll();
    }
  });
  {
    MutexLock lock(&mutex);
    for (int step = 1; step <= 3; ++step) {
      while (turn % 2 == 1) changed.Wait(&mutex);
      ++turn;
      changed.NotifyAll();
    }
    // The lock can be given back for a while and taken again.
    lock.Unlock();
    lock.Lock();
    while (turn < 6) changed.Wait(&mutex);
  }
  other.join();
  EXPECT_EQ(seen, (std::vector<int>{1, 3, 5}));
}

TEST(MutexTest, AWaitWithADeadlineThatPassesSaysSoAndHoldsTheLockAgain) {
  Mutex mutex;
  CondVar never;
  MutexLock lock(&mutex);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
  // Nobody notifies: only a spurious wake-up returns true, and the loop waits again.
  while (never.WaitUntil(&mutex, deadline)) {
  }
  EXPECT_GE(std::chrono::steady_clock::now(), deadline);
}

}  // namespace
}  // namespace corvane
