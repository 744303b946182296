#include "base/file_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/file_calls.h"
#include "base/utf8_path.h"
#include "support/test_support.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

class FileLockTest : public ::testing::Test {
 protected:
  std::optional<FileLock> Take(FileLock::Failure* failure = nullptr) {
    FileLock::Failure ignored = FileLock::Failure::kFailed;
    std::string reason;
    return FileLock::TryLock(path_, failure != nullptr ? failure : &ignored, &reason);
  }

  testing_support::ScratchFolder scratch_{"corvane-file-lock"};
  const fs::path file_ = scratch_.path() / "任务.csv.lock";
  const std::string path_ = PathToUtf8(file_);
};

TEST_F(FileLockTest, TheLockFileIsThereWhileHeldAndGoneAfter) {
  {
    std::optional<FileLock> lock = Take();
    ASSERT_TRUE(lock);
    EXPECT_TRUE(fs::exists(file_));
    FileLock::Failure failure = FileLock::Failure::kFailed;
    EXPECT_FALSE(Take(&failure));
    EXPECT_EQ(failure, FileLock::Failure::kBusy);
    // A moved lock is one lock: only the last owner's end removes the file.
    FileLock moved = std::move(*lock);
    lock.reset();
    EXPECT_TRUE(fs::exists(file_));
    EXPECT_FALSE(Take());
  }
  EXPECT_FALSE(fs::exists(file_));
  EXPECT_TRUE(Take());
  EXPECT_FALSE(fs::exists(file_));
}

// The race the removal opens: an opener that opened the lock file just before its holder removed
// it can lock that file afterwards, while the path already names a new file a third opener
// locked. The opener must see that its file is no longer the one at the path and open again, so
// that it finds the third one's lock instead of believing it holds the package too.
TEST_F(FileLockTest, AnOpenerThatLockedARemovedFileOpensThePathAgain) {
  std::optional<FileLock> first = Take();
  ASSERT_TRUE(first);
  std::optional<FileLock> third;
  FileLock::Failure failure = FileLock::Failure::kFailed;
  std::string reason;
  const std::optional<FileLock> second = FileLock::TryLockAround(
      path_,
      [&] {
        first.reset();  // removes the file the second opener has open, then lets it go
        third = Take();
      },
      &failure, &reason);
  ASSERT_TRUE(third);
  EXPECT_FALSE(second);
  EXPECT_EQ(failure, FileLock::Failure::kBusy);

  // With the third gone as well, the path is free and the second opener's retry takes it.
  std::optional<FileLock> fourth = FileLock::TryLockAround(
      path_, [&] { third.reset(); }, &failure, &reason);
  EXPECT_TRUE(fourth);
  EXPECT_TRUE(fs::exists(file_));
  fourth.reset();
  EXPECT_FALSE(fs::exists(file_));

  // The check itself: a file removed after it was opened is no longer the one at the path.
  file_calls::CallError error;
  const int early = file_calls::OpenOrCreate(file_, &error);
  ASSERT_GE(early, 0) << error.text;
  EXPECT_TRUE(file_calls::IsFileAtPath(early, file_));
  ASSERT_TRUE(file_calls::Remove(file_, &error));
  if (fs::exists(file_)) {
    // The name waits for the last open to close (Windows without POSIX-style deletion, wine):
    // every opener meets this one file meanwhile, so it is still the one at the path.
    EXPECT_TRUE(file_calls::IsFileAtPath(early, file_));
  } else {
    EXPECT_FALSE(file_calls::IsFileAtPath(early, file_));
    ASSERT_TRUE(Take());
    EXPECT_FALSE(file_calls::IsFileAtPath(early, file_));
  }
  file_calls::Close(early, &error);
}

// Many openers taking and ending the lock at once: never two holders, and nothing left behind.
TEST_F(FileLockTest, OpenersRacingForTheLockNeverHoldItTogether) {
  std::atomic<int> holders{0};
  std::atomic<int> most{0};
  std::atomic<int> taken{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 300; ++i) {
        std::optional<FileLock> lock = Take();
        if (!lock) continue;
        const int now = ++holders;
        int seen = most.load();
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        ++taken;
        --holders;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(most.load(), 1);
  EXPECT_GT(taken.load(), 0);
  EXPECT_FALSE(fs::exists(file_));
}

}  // namespace
}  // namespace corvane
