// CheckJob's start, refusals and callbacks, with the network replaced by a seam: the package is
// read on the job's own thread after the lock was taken, every refusal of the read comes as the
// one outcome, and the job's public calls are safe from inside its callbacks; and the logging
// of the writes that follow a check.

#include "copyjob/check_job.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/encoding.h"
#include "base/files.h"
#include "base/utf8_path.h"
#include "copyjob/check_output.h"
#include "package/package_format.h"
#include "support/test_support.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using Ending = CheckOutcome::Ending;

// The marketplace's answer for an item that is gone.
constexpr char kGone[] =
    "<error_response><code>15</code><msg>Remote service error</msg>"
    "<sub_code>isv.item-not-exist</sub_code><sub_msg>宝贝不存在</sub_msg></error_response>";

class CheckJobTest : public ::testing::Test {
 protected:
  CheckJobTest() {
    environment_.settings = &settings_;
    environment_.log = &log_;
    environment_.credentials = {{"k1", std::string(32, 'a')}};
    environment_.fetch_item_detail = [](const std::string&, const CredentialPair&,
                                        const CancelToken*) {
      return TransferResult::Success(kGone);
    };
  }

  // A 5.x package of `count` items on sale.
  std::string WriteItems(const std::string& name, int count) {
    std::string rows;
    for (int i = 1; i <= count; ++i) {
      ItemRecord record;
      record.num_iid = std::to_string(10000 + i);
      record.title = "宝贝" + std::to_string(i);
      record.price = "10.00";
      record.num = "3";
      record.approve_status = "onsale";
      rows += BuildPackageRow(record, 5, "mall.localhost");
    }
    const std::string path = (dir_ / name).string();
    EXPECT_TRUE(WritePackage(path, 5, rows, log_, clock_));
    return path;
  }

  // Starts a check and waits for its one outcome.
  std::vector<CheckOutcome> CheckOnce(CheckJob& job, const std::string& path) {
    std::vector<CheckOutcome> outcomes;
    job.set_on_end([&outcomes](const CheckOutcome& outcome) { outcomes.push_back(outcome); });
    const CheckStart start = job.Start(path);
    EXPECT_EQ(start.kind, CheckStart::Kind::kStarted) << start.message;
    job.WaitUntilIdle();
    return outcomes;
  }

  testing_support::ScratchFolder scratch_{"corvane-check-job"};
  const fs::path dir_ = scratch_.path();
  SettingsStore settings_;
  ActivityLog log_;
  FixedClock clock_{1700000000123, 480};
  CopyJobEnvironment environment_{clock_};
};

TEST_F(CheckJobTest, StartTakesTheLockAndReturnsBeforeThePackageIsRead) {
  const std::string path = WriteItems("shop.csv", 3);
  // The read waits until the test has seen Start return. Should Start read on its caller's
  // thread, the wait gives up after a minute (a watchdog, not a measure) and the test fails.
  Mutex mutex;
  CondVar changed;
  bool start_returned = false;
  bool read_began = false;
  bool waited_for_start = false;
  std::thread::id reader;
  environment_.read_package = [&](const fs::path& package) {
    {
      MutexLock lock(&mutex);
      read_began = true;
      reader = std::this_thread::get_id();
      const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
      while (!start_returned && changed.WaitUntil(&mutex, give_up)) {
      }
      waited_for_start = start_returned;
    }
    return ReadPackage(package);
  };
  CheckJob job(environment_);
  std::vector<CheckOutcome> outcomes;
  job.set_on_end([&outcomes](const CheckOutcome& outcome) { outcomes.push_back(outcome); });

  EXPECT_EQ(job.Start(path).kind, CheckStart::Kind::kStarted);
  EXPECT_TRUE(job.running());
  EXPECT_TRUE(PackageLock::IsHeld(path)) << "the lock is taken before the package is read";
  {
    MutexLock lock(&mutex);
    start_returned = true;
  }
  changed.NotifyAll();
  job.WaitUntilIdle();

  EXPECT_TRUE(read_began);
  EXPECT_TRUE(waited_for_start) << "Start read the package before it returned";
  EXPECT_NE(reader, std::this_thread::get_id());
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(outcomes[0].ending, Ending::kFinished);
  EXPECT_EQ(outcomes[0].taken_down(), 3);
  EXPECT_FALSE(fs::exists(PackageLock::PathFor(path))) << "no lock file is left";
}

TEST_F(CheckJobTest, WhatTheReadRefusesIsTheOneOutcome) {
  const std::string good = WriteItems("good.csv", 1);
  const std::string empty = WriteItems("empty.csv", 0);
  const std::string not_package = (dir_ / "other.csv").string();
  ASSERT_TRUE(WriteFileWhole(PathFromUtf8(not_package), Utf8ToGbk("宝贝名称,价格\r\n")));
  const std::string bad_rows = (dir_ / "bad.csv").string();
  ASSERT_TRUE(WriteFileWhole(PathFromUtf8(bad_rows),
                             *ReadWholeFile(PathFromUtf8(good)) + Utf8ToGbk("\"半行\",1\r\n")));
  struct Case {
    const char* name;
    std::string path;
    bool credentials;
    Ending ending;
    std::string refusal_start;
    size_t problems;
  };
  const std::vector<Case> cases = {
      {"missing", (dir_ / "none.csv").string(), true, Ending::kRefused, "无法读取数据包：", 0},
      {"no package header", not_package, true, Ending::kRefused, "不是 Corvane 生成的数据包", 0},
      {"a row that cannot be read", bad_rows, true, Ending::kRefused, "数据包有 1 行无法读取", 1},
      {"no rows", empty, true, Ending::kEmpty, "", 0},
      {"no credentials", good, false, Ending::kRefused, "没有可用的应用凭证", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CopyJobEnvironment environment = environment_;
    if (!c.credentials) environment.credentials.clear();
    CheckJob job(environment);
    const std::vector<CheckOutcome> outcomes = CheckOnce(job, c.path);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].ending, c.ending);
    EXPECT_TRUE(outcomes[0].refusal.starts_with(c.refusal_start)) << outcomes[0].refusal;
    EXPECT_EQ(outcomes[0].problems.size(), c.problems);
    EXPECT_TRUE(outcomes[0].items.empty());
    EXPECT_FALSE(fs::exists(PackageLock::PathFor(c.path)));
  }

  // A package another job is writing is refused by Start itself, and nothing is called back.
  std::string error;
  std::optional<PackageLock> held = PackageLock::TryLock(good, &error);
  ASSERT_TRUE(held) << error;
  CheckJob job(environment_);
  int ends = 0;
  job.set_on_end([&ends](const CheckOutcome&) { ++ends; });
  const CheckStart start = job.Start(good);
  EXPECT_EQ(start.kind, CheckStart::Kind::kRefused);
  EXPECT_NE(start.message.find("另一个任务正在生成同一个数据包"), std::string::npos)
      << start.message;
  job.WaitUntilIdle();
  EXPECT_EQ(ends, 0);
}

TEST_F(CheckJobTest, EveryCallIsSafeFromInsideTheCallbacks) {
  const std::string path = WriteItems("shop.csv", 4);
  CheckJob job(environment_);
  // A log subscriber runs on the job's threads: waiting there must not wait for itself.
  int subscriber_calls = 0;
  const int subscription = log_.Subscribe([&](std::string_view) {
    if (!job.running()) return;
    job.WaitUntilIdle();
    ++subscriber_calls;
  });
  struct Inside {
    bool running = false, has_last = false;
    CheckStart::Kind start = CheckStart::Kind::kStarted;
  };
  std::vector<Inside> inside;
  job.set_on_end([&](const CheckOutcome&) {
    Inside seen;
    seen.running = job.running();
    seen.has_last = job.LastOutcome().has_value();
    seen.start = job.Start(path).kind;
    job.RequestStop();
    job.WaitUntilIdle();
    inside.push_back(seen);
  });
  ASSERT_EQ(job.Start(path).kind, CheckStart::Kind::kStarted);
  job.WaitUntilIdle();
  ASSERT_EQ(inside.size(), 1u);
  EXPECT_TRUE(inside[0].running);
  EXPECT_TRUE(inside[0].has_last);
  EXPECT_EQ(inside[0].start, CheckStart::Kind::kBusy) << "visible, not a silent nothing";
  EXPECT_GT(subscriber_calls, 0);
  EXPECT_FALSE(job.running());

  // The stop asked for inside the callback does not reach the next check.
  ASSERT_EQ(job.Start(path).kind, CheckStart::Kind::kStarted);
  job.WaitUntilIdle();
  log_.Unsubscribe(subscription);
  ASSERT_EQ(inside.size(), 2u);
  ASSERT_TRUE(job.LastOutcome());
  EXPECT_EQ(job.LastOutcome()->ending, Ending::kFinished);
  EXPECT_EQ(job.LastOutcome()->taken_down(), 4);
}

// A report or an updated package that cannot be written is a failure with its reason, in the
// result the front ends word and in the log; one that is written says so in the log too.
TEST_F(CheckJobTest, AWriteThatFailsIsLoggedWithItsReason) {
  const std::string path = WriteItems("shop.csv", 2);
  CheckJob job(environment_);
  const std::vector<CheckOutcome> outcomes = CheckOnce(job, path);
  ASSERT_EQ(outcomes.size(), 1u);
  const auto logged = [this](const std::string& text) {
    for (const std::string& line : log_.Lines()) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  };
  const std::string missing = (dir_ / "missing").string();

  std::string error;
  EXPECT_FALSE(WriteCheckReport(outcomes[0], missing + "/r.csv", log_, clock_, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(logged(" 报告写入失败：" + missing + "/r.csv：" + error)) << error;
  // A folder where the package should go: the rename over it fails.
  const std::string taken = (dir_ / "taken.csv").string();
  fs::create_directories(PathFromUtf8(taken));
  const PackageUpdateResult update =
      WriteUpdatedPackage(outcomes[0], {taken, /*replace=*/true}, log_, clock_);
  EXPECT_FALSE(update.ok());
  EXPECT_TRUE(update.error.starts_with("更新数据包写入失败：")) << update.error;
  EXPECT_TRUE(logged(" " + update.error + "\r\n")) << update.error;

  EXPECT_TRUE(WriteCheckReport(outcomes[0], (dir_ / "r.xlsx").string(), log_, clock_, &error));
  EXPECT_TRUE(logged(" 报告已写入：" + (dir_ / "r.xlsx").string()));
  const std::string fresh = (dir_ / "new.csv").string();
  EXPECT_TRUE(WriteUpdatedPackage(outcomes[0], {fresh}, log_, clock_).ok());
  EXPECT_TRUE(logged(" 更新数据包已写入：" + fresh + "（2 行，更新 0 行，放入仓库 2 行）"));
  EXPECT_FALSE(fs::exists(PackageLock::PathFor(fresh)));
}

}  // namespace
}  // namespace corvane
