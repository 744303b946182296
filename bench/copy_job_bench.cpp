// The whole copy job against the simulated marketplace in this process: items per second with
// realistic pictures (10-300 KB, description pictures included) and with small ones, so that the
// cost of the pipeline itself shows apart from the bytes moved. Run with
//   build/release/bench/corvane_bench --benchmark_filter=CopyJob

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "sandbox_job.h"

namespace corvane::bench {
namespace {

namespace fs = std::filesystem;

void BM_CopyJob(benchmark::State& state) {
  const int items = static_cast<int>(state.range(0));
  sandbox::SandboxOptions options;
  options.picture_bytes = state.range(1) == 0 ? 0 : 2048;
  SandboxJob job(options);
  if (!job.ok()) {
    state.SkipWithError("the sandbox did not start");
    return;
  }

  int64_t bytes = 0;
  for (auto _ : state) {
    if (job.Copy(items, TransferSettings()) != items) {
      state.SkipWithError("not every item was copied");
    }
    state.PauseTiming();
    for (const auto& entry : fs::recursive_directory_iterator(job.output().PictureFolder())) {
      if (entry.is_regular_file()) bytes += static_cast<int64_t>(entry.file_size());
    }
    state.ResumeTiming();
  }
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
