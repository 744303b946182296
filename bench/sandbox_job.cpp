#include "sandbox_job.h"

#include <unistd.h>

#include <cstdio>
#include <utility>

#include "base/activity_log.h"
#include "base/clock.h"
#include "collect/item_list.h"
#include "copyjob/check_job.h"

namespace corvane::bench {

namespace fs = std::filesystem;

SandboxJob::SandboxJob(sandbox::SandboxOptions options) {
  options.port = 0;
  marketplace_ = std::make_unique<sandbox::Sandbox>(std::move(options));
  if (!marketplace_->Start()) return;
  const std::string port = std::to_string(marketplace_->port());
  services_.gateway_host = "gw.localhost:" + port;
  services_.proxy_host = "proxy.localhost:" + port;
  services_.mall_host = "mall.localhost:" + port;
  // One folder per job: a benchmark may copy with one sandbox and check with another.
  static int jobs = 0;
  dir_ = fs::temp_directory_path() /
         ("corvane-bench-" + std::to_string(getpid()) + "-" + std::to_string(++jobs));
  fs::create_directories(dir_);
  std::string message;
  output_ = *ChangeOutputFile((dir_ / "pack.csv").string(), &message);
  credentials_ = LoadCredentials("http://cred.localhost:" + port,
                                 "00112233445566778899aabbccddeeff", services_.credential_key);
}

SandboxJob::~SandboxJob() {
  marketplace_->Stop();
  // dir_ is still empty when the sandbox failed to start.
  if (!dir_.empty()) fs::remove_all(dir_);
}

Settings SandboxJob::AllPictures() {
  Settings record;
  record.DescPictureMode = 1;
  record.DescPictureFailurePolicy = 1;
  return record;
}

int SandboxJob::Copy(int items, const TransferSettings& transfer, const Settings& record) {
  // Pictures of an earlier run would otherwise be counted again by a caller that sums the folder.
  fs::remove_all(output_.PictureFolder());
  ItemList list;
  // Counts rows, not i, because some numbers are skipped: i = 316 gives 16756602404, so 1000 items
  // take 1001 steps.
  for (long long i = 0; list.RowCount() < items; ++i) {
    const std::string id = std::to_string(16754100000LL + 7919 * i);
    // The sandbox answers numbers ending in "404" as missing items.
    if (!id.ends_with("404")) list.Append({"宝贝", "", "", id});
  }
  SettingsStore settings;
  settings.set_record(record);
  settings.set_transfer(transfer);
  ActivityLog log;
  // The environment points at the locals above; job is declared after them and so is destroyed
  // first.
  CopyJobEnvironment environment(SystemClock());
  environment.list = &list;
  environment.settings = &settings;
  environment.log = &log;
  environment.credentials = credentials_;
  environment.services = services_;
  environment.output = output_;
  CopyJob job(std::move(environment));
  job.Start();
  job.WaitUntilIdle();
  if (job.SuccessCount() != items) {
    // Why, in the job's own words.
    int shown = 0;
    for (const std::string& line : log.Lines()) {
      if (line.find("失败") != std::string::npos && shown++ < 5) std::fputs(line.c_str(), stderr);
    }
  }
  return job.SuccessCount();
}

std::optional<int> SandboxJob::Check(const std::string& package_path) {
  SettingsStore settings;
  ActivityLog log;
  CopyJobEnvironment environment(SystemClock());
  environment.settings = &settings;
  environment.log = &log;
  environment.credentials = credentials_;
  environment.services = services_;
  CheckJob job(std::move(environment));
  if (job.Start(package_path).kind != CheckStart::Kind::kStarted) return std::nullopt;
  job.WaitUntilIdle();
  const std::optional<CheckOutcome> outcome = job.LastOutcome();
  if (!outcome) return std::nullopt;
  return outcome->checked() - outcome->failed();
}

}  // namespace corvane::bench
