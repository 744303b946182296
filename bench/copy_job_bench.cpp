// The whole copy job against the simulated marketplace in this process: items per second with
// realistic pictures (10-300 KB, description pictures included) and with small ones, so that the
// cost of the pipeline itself shows apart from the bytes moved. Run with
//   build/release/bench/corvane_bench --benchmark_filter=CopyJob

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "api/credentials.h"
#include "base/activity_log.h"
#include "collect/item_list.h"
#include "collect/output_path.h"
#include "copyjob/copy_job.h"
#include "sandbox/sandbox.h"
#include "settings/service_config.h"
#include "settings/settings.h"

namespace corvane::bench {
namespace {

namespace fs = std::filesystem;

void BM_CopyJob(benchmark::State& state) {
  const int items = static_cast<int>(state.range(0));
  sandbox::SandboxOptions options;
  options.port = 0;
  options.picture_bytes = state.range(1) == 0 ? 0 : 2048;
  sandbox::Sandbox marketplace(options);
  if (!marketplace.Start()) {
    state.SkipWithError("the sandbox did not start");
    return;
  }
  const std::string port = std::to_string(marketplace.port());
  ServiceConfig services;
  services.gateway_host = "gw.localhost:" + port;
  services.proxy_host = "proxy.localhost:" + port;
  services.mall_host = "mall.localhost:" + port;
  const CredentialList credentials = LoadCredentials(
      "http://cred.localhost:" + port, "00112233445566778899aabbccddeeff", services.credential_key);
  const fs::path dir = fs::temp_directory_path() / ("corvane-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::string message;
  const OutputPaths output = *ChangeOutputFile((dir / "pack.csv").string(), &message);

  int64_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(output.PictureFolder());
    ItemList list;
    for (int i = 0; i < items; ++i) {
      const std::string id = std::to_string(16754100000LL + 7919 * i);
      list.Append({"宝贝", "", "", id});
    }
    SettingsStore settings;
    Settings record;
    record.DescPictureMode = 1;
    record.DescPictureFailurePolicy = 1;
    settings.set_record(record);
    ActivityLog log;
    CopyJobEnvironment environment(SystemClock());
    environment.list = &list;
    environment.settings = &settings;
    environment.log = &log;
    environment.credentials = credentials;
    environment.services = services;
    environment.output = output;
    CopyJob job(std::move(environment));
    state.ResumeTiming();

    job.Start();
    job.WaitUntilIdle();

    state.PauseTiming();
    if (job.SuccessCount() != items) state.SkipWithError("not every item was copied");
    for (const auto& entry : fs::recursive_directory_iterator(output.PictureFolder())) {
      if (entry.is_regular_file()) bytes += static_cast<int64_t>(entry.file_size());
    }
    state.ResumeTiming();
  }
  marketplace.Stop();
  fs::remove_all(dir);
  state.SetItemsProcessed(state.iterations() * items);
  state.SetBytesProcessed(bytes);
  state.SetLabel(state.range(1) == 0 ? "realistic pictures" : "2 KB pictures");
}
BENCHMARK(BM_CopyJob)
    ->Args({100, 0})
    ->Args({100, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace
}  // namespace corvane::bench
