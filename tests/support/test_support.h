#pragma once

// Small helpers the tests share: a folder of its own for each test, and waiting for a condition
// as a guard against a hang (never as a measure of speed).

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace corvane::testing_support {

// A fresh folder named after the prefix, the process and the running test, under the system's
// temporary folder; removed with everything in it when the object goes.
class ScratchFolder {
 public:
  explicit ScratchFolder(std::string_view prefix)
      : path_(std::filesystem::temp_directory_path() /
              (std::string(prefix) + "-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A log line with the system's own reason reduced to whether there is one. The system words its
// reasons itself (strerror on Linux, its message table on Windows), so a line that ends in
// "：" and a reason is compared by everything before that reason.
inline std::string ReasonShown(const std::string& line) {
  constexpr std::string_view kColon = "：";
  const size_t colon = line.rfind(kColon);
  if (colon == std::string::npos) return line;
  const size_t start = colon + kColon.size();
  const bool crlf = line.ends_with("\r\n");
  const size_t end = line.size() - (crlf ? 2 : 0);
  if (start >= end) return line;
  return line.substr(0, start) + "<reason>" + (crlf ? "\r\n" : "");
}

inline std::vector<std::string> ReasonsShown(std::vector<std::string> lines) {
  for (std::string& line : lines) line = ReasonShown(line);
  return lines;
}

// Waits until the condition holds; false when it still does not after the limit.
template <typename Condition>
bool Eventually(Condition condition, std::chrono::seconds limit = std::chrono::seconds(60)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Runs the action on a thread of its own. A hang (a deadlock, or a wait that should have been
// cut short) ends the test binary with a message once the limit has passed instead of blocking
// the suite until its time limit.
inline void WithinWatchdog(const char* what, std::function<void()> action,
                           std::chrono::seconds limit = std::chrono::seconds(20)) {
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::thread runner([action = std::move(action), done] {
    action();
    *done = true;
  });
  if (!Eventually([&] { return done->load(); }, limit)) {
    std::fprintf(stderr, "watchdog: %s does not return\n", what);
    std::_Exit(1);
  }
  runner.join();
}

}  // namespace corvane::testing_support
