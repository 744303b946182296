// The pictures of one item fetched several at once, through the job's transfer pool, against the
// simulated marketplace: the package and the picture folder do not depend on how many pictures
// go at once, the per-host connection limit holds, faults lose nothing, and a stop aborts the
// transfers in flight.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "base/activity_log.h"
#include "base/clock.h"
#include "base/files.h"
#include "collect/item_list.h"
#include "collect/output_path.h"
#include "copyjob/copy_job.h"
#include "sandbox/item_generator.h"
#include "sandbox/sandbox.h"
#include "support/test_support.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing_support::Eventually;
using testing_support::ScratchFolder;
using testing_support::WithinWatchdog;

std::vector<std::string> Split(const std::string& text, const std::string& separator) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, from)) {
    parts.push_back(text.substr(from, at - from));
    from = at + separator.size();
  }
  if (from < text.size()) parts.push_back(text.substr(from));
  return parts;
}

// Stands for a file's bytes in the comparisons.
std::string Digest(const std::string& bytes) {
  return std::to_string(bytes.size()) + ":" + std::to_string(std::hash<std::string>()(bytes));
}

// What one job left behind, with the time-stamped picture names taken out: each .tbi name in
// the rows stands for the file's bytes, rows and log lines are sorted (items finish in any
// order), log lines lose their time stamps and worker numbers.
struct JobOutcome {
  std::vector<std::string> rows;
  std::map<std::string, std::string> description_files;  // path under the folder -> digest
  std::multiset<std::string> tbi_files;                  // digest of every .tbi file
  std::multiset<std::string> log;
  int success = 0;
  int failed_pictures = 0;
  std::vector<std::string> leftovers;  // temporary files still in the folders
};

class PictureConcurrencyTest : public ::testing::Test {
 protected:
  void StartSandbox(sandbox::SandboxOptions options) {
    options.port = 0;
    options.faults.spare_credentials = true;
    sandbox_ = std::make_unique<sandbox::Sandbox>(std::move(options));
    std::string error;
    ASSERT_TRUE(sandbox_->Start(&error)) << error;
  }

  CopyJobEnvironment Environment(const fs::path& out) {
    const std::string port = std::to_string(sandbox_->port());
    CopyJobEnvironment environment(SystemClock());
    environment.list = &list_;
    environment.settings = &settings_;
    environment.log = log_.get();
    for (const sandbox::SandboxCredential& c : sandbox_->Credentials()) {
      environment.credentials.push_back({c.app_key, c.app_secret});
    }
    environment.services.gateway_host = "gw.localhost:" + port;
    environment.services.proxy_host = "proxy.localhost:" + port;
    environment.services.mall_host = "mall.localhost:" + port;
    std::string message;
    fs::create_directories(out);
    environment.output = *ChangeOutputFile((out / "pack.csv").string(), &message);
    return environment;
  }

  // The list: the items' numbers, or `items` numbers of which at least three have a missing
  // description picture (so that the failure policies come into play).
  void Fill(int items) {
    list_.Clear();
    int with_missing = 0;
    for (long long i = 0; list_.RowCount() < items; ++i) {
      const std::string id = std::to_string(16754100000LL + 7919 * i);
      const bool missing = sandbox::GenerateItem(sandbox_->options().seed, id, sandbox_->port())
                               .desc.find("/missing/") != std::string::npos;
      if (with_failures_ && !missing && with_missing < 3 &&
          items - list_.RowCount() <= 3 - with_missing) {
        continue;
      }
      with_missing += missing;
      list_.Append({"宝贝", "", "", id});
    }
  }

  // Copies the items with the settings into the folder and waits for the end.
  JobOutcome Copy(int items, const Settings& record, const TransferSettings& transfer,
                  const fs::path& out) {
    Fill(items);
    settings_.set_record(record);
    settings_.set_transfer(transfer);
    log_ = std::make_unique<ActivityLog>();
    CopyJobEnvironment environment = Environment(out);
    const std::string folder = environment.output.PictureFolder();
    CopyJob job(std::move(environment));
    EXPECT_EQ(job.Start().kind, StartOutcome::Kind::kStarted);
    WithinWatchdog(
        "a copy job", [&] { job.WaitUntilIdle(); }, std::chrono::seconds(120));
    return Outcome(job, folder);
  }

  JobOutcome Outcome(const CopyJob& job, const std::string& folder) const {
    JobOutcome outcome;
    outcome.success = job.SuccessCount();
    outcome.failed_pictures = job.FailedPictureCount();
    const std::regex name("[0-9a-f]{32}");
    for (const std::string& row : Split(job.PackageRows(), "\r\n")) {
      std::string plain;
      auto from = row.cbegin();
      for (std::sregex_iterator it(row.begin(), row.end(), name), end; it != end; ++it) {
        plain.append(from, row.cbegin() + it->position());
        const auto bytes = ReadWholeFile(fs::path(folder) / (it->str() + ".tbi"));
        plain += "<" + (bytes ? Digest(*bytes) : std::string("no file")) + ">";
        from = row.cbegin() + it->position() + it->length();
      }
      plain.append(from, row.cend());
      outcome.rows.push_back(plain);
    }
    std::sort(outcome.rows.begin(), outcome.rows.end());
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      if (!entry.is_regular_file()) continue;
      const std::string relative = fs::relative(entry.path(), folder).string();
      const std::string bytes = Digest(ReadWholeFile(entry.path()).value_or("unreadable"));
      if (entry.path().filename().string().starts_with(".")) {
        outcome.leftovers.push_back(relative);
      } else if (entry.path().extension() == ".tbi") {
        outcome.tbi_files.insert(bytes);
      } else {
        outcome.description_files[relative] = bytes;
      }
    }
    const std::regex stamp("^[0-9]+年[0-9]+月[0-9]+日([0-9]+时)?([0-9]+分)?([0-9]+秒)?");
    const std::regex worker("线程：[0-9]+");
    for (const std::string& line : log_->Lines()) {
      // The job's last line names the worker that happened to finish last.
      if (line.find("正在写文件") != std::string::npos) continue;
      outcome.log.insert(
          std::regex_replace(std::regex_replace(line, stamp, ""), worker, "线程：W"));
    }
    return outcome;
  }

  // Every description picture downloaded, with the failure policy.
  static Settings AllPictures(int policy) {
    Settings record;
    record.DescPictureMode = 1;
    record.DescPictureFailurePolicy = policy;
    return record;
  }

  static TransferSettings AtOnce(int pictures, int host_connections = 16) {
    TransferSettings transfer;
    transfer.picture_concurrency = pictures;
    transfer.host_connections = host_connections;
    return transfer;
  }

  int LogLinesWith(const std::string& text) const {
    int count = 0;
    for (const std::string& line : log_->Lines()) count += line.find(text) != std::string::npos;
    return count;
  }

  bool with_failures_ = false;
  ScratchFolder scratch_{"corvane-picture-concurrency"};
  std::unique_ptr<sandbox::Sandbox> sandbox_;
  ItemList list_;
  SettingsStore settings_;
  std::unique_ptr<ActivityLog> log_ = std::make_unique<ActivityLog>();
};

TEST_F(PictureConcurrencyTest, PackageFolderAndLogDoNotDependOnHowManyPicturesGoAtOnce) {
  sandbox::SandboxOptions options;
  options.picture_bytes = 4096;
  StartSandbox(options);
  with_failures_ = true;
  // Every failure policy: some descriptions hold a missing picture (404).
  for (int policy : {1, 2, 3}) {
    SCOPED_TRACE("failure policy " + std::to_string(policy));
    std::map<int, JobOutcome> outcomes;
    for (int at_once : {1, 4}) {
      // The same place both times: the descriptions name the folder.
      fs::remove_all(scratch_.path() / "out");
      outcomes[at_once] = Copy(12, AllPictures(policy), AtOnce(at_once), scratch_.path() / "out");
    }
    const JobOutcome& one = outcomes[1];
    EXPECT_EQ(one.success, 12);
    EXPECT_GT(one.failed_pictures, 0);  // the fixture reaches the failure paths
    EXPECT_GT(one.tbi_files.size(), 12u);
    EXPECT_TRUE(one.leftovers.empty());
    EXPECT_EQ(outcomes[4].rows, one.rows);
    EXPECT_EQ(outcomes[4].description_files, one.description_files);
    EXPECT_EQ(outcomes[4].tbi_files, one.tbi_files);
    EXPECT_EQ(outcomes[4].log, one.log);
    EXPECT_EQ(outcomes[4].success, one.success);
    EXPECT_EQ(outcomes[4].failed_pictures, one.failed_pictures);
    EXPECT_TRUE(outcomes[4].leftovers.empty());
  }
}

TEST_F(PictureConcurrencyTest, NoPictureHostEverHasMoreConnectionsThanTheLimit) {
  sandbox::SandboxOptions options;
  options.picture_bytes = 2048;
  options.picture_counts = sandbox::PictureCounts{5, 3, 8};
  // Every request waits a little, so that the transfers of the five workers overlap.
  options.faults.latency_ms = 20;
  StartSandbox(options);

  const JobOutcome outcome = Copy(10, AllPictures(1), AtOnce(4, 2), scratch_.path() / "out");

  EXPECT_EQ(outcome.success, 10);
  EXPECT_EQ(outcome.failed_pictures, 0);
  EXPECT_EQ(outcome.tbi_files.size(), 80u);
  for (std::string_view host : {sandbox::kPictureHost, sandbox::kTaobaoPictureHost}) {
    EXPECT_GE(sandbox_->PeakConnections(host), 1) << host;
    EXPECT_LE(sandbox_->PeakConnections(host), 2) << host;
  }
}

TEST_F(PictureConcurrencyTest, FaultsOnOneRequestInSevenLoseNothing) {
  sandbox::SandboxOptions options;
  options.picture_bytes = 2048;
  options.faults.reset_share = 0.05;
  options.faults.error500_share = 0.05;
  options.faults.truncate_share = 0.05;
  StartSandbox(options);

  const JobOutcome outcome = Copy(20, AllPictures(1), AtOnce(4), scratch_.path() / "out");

  // Every item ends in a row or stays in the list; no row is there twice.
  EXPECT_EQ(static_cast<int>(outcome.rows.size()), outcome.success);
  EXPECT_EQ(list_.RowCount(), 20 - outcome.success);
  EXPECT_EQ(std::set<std::string>(outcome.rows.begin(), outcome.rows.end()).size(),
            outcome.rows.size());
  for (const std::string& row : outcome.rows) {
    EXPECT_EQ(row.find("<no file>"), std::string::npos) << row;
  }
  // Every failed picture was counted once, with its reason.
  EXPECT_GT(outcome.failed_pictures, 0);
  EXPECT_EQ(outcome.failed_pictures, LogLinesWith("下载失败："));
  EXPECT_TRUE(outcome.leftovers.empty());
}

TEST_F(PictureConcurrencyTest, StopWithTwentyTransfersInFlightEndsAtOnce) {
  sandbox::SandboxOptions options;
  options.picture_counts = sandbox::PictureCounts{5, 3, 8};
  // Every picture stalls far longer than the 15-second stall limit of a description picture:
  // only aborting the transfers ends the stop within the watchdog's limit.
  options.faults.stall_share = 1.0;
  options.faults.stall_seconds = 600;
  StartSandbox(options);
  settings_.set_record(AllPictures(3));
  settings_.set_transfer(AtOnce(4));
  Fill(10);
  CopyJobEnvironment environment = Environment(scratch_.path() / "out");
  // The answers come without the network, so that every worker reaches its pictures.
  const uint64_t seed = sandbox_->options().seed;
  const int port = sandbox_->port();
  environment.fetch_item_detail = [seed, port](const std::string& id, const CredentialPair&,
                                               const CancelToken*) {
    return TransferResult::Success(sandbox::RenderItemAnswer(
        sandbox::GenerateItem(seed, id, port, sandbox::PictureCounts{5, 3, 8})));
  };
  const std::string folder = environment.output.PictureFolder();
  CopyJob job(std::move(environment));
  ASSERT_EQ(job.Start().kind, StartOutcome::Kind::kStarted);
  auto served = [this] {
    return sandbox_->ServedCount(sandbox::kPictureHost) +
           sandbox_->ServedCount(sandbox::kTaobaoPictureHost);
  };
  ASSERT_TRUE(Eventually([&] { return served() >= 20; }));

  WithinWatchdog(
      "a stop with twenty transfers in flight", [&] { job.Stop(StopAnswer::kNo); },
      std::chrono::seconds(10));

  EXPECT_FALSE(job.running());
  EXPECT_EQ(served(), 20);  // four per worker, and nothing after the stop
  EXPECT_EQ(job.FailedPictureCount(), 0);
  EXPECT_EQ(LogLinesWith("已取消"), 0);
  EXPECT_TRUE(Outcome(job, folder).leftovers.empty());
  EXPECT_EQ(list_.RowCount(), 10);
  sandbox_->Stop();
}

}  // namespace
}  // namespace corvane
