// How far fetching the pictures of one item at once carries a copy job past the bound of
// fetching them one after another. 200 sandbox items, each one item-detail answer and 16
// pictures (5 main, 3 property, 8 in the description, 16 KB each), with 20 ms and 50 ms added
// to every request of the gateway and the picture hosts, at 1 and 4 pictures at once per item;
// and 1000 items without added latency, for the peak memory of the largest job.
//
// The sequential bound is what five workers can reach when every request waits out its round
// trip in turn: 5 / (17 requests per item x latency). Reported: items/s, that bound, their ratio
// and the job's peak resident memory. Run with
//   build/release/bench/corvane_bench --benchmark_filter=PictureConcurrency

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <string>

#include "sandbox_job.h"

namespace corvane::bench {
namespace {

constexpr int kRequestsPerItem = 1 + 5 + 3 + 8;

// Resets the peak resident size of this process, so that the next reading covers one run.
void ResetPeakMemory() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

// The peak resident size since the last reset, in MiB; 0 when it cannot be read.
double PeakMemoryMiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0.0;
}

void BM_PictureConcurrency(benchmark::State& state) {
  const int latency_ms = static_cast<int>(state.range(0));
  const int items = static_cast<int>(state.range(2));
  TransferSettings transfer;
  transfer.picture_concurrency = static_cast<int>(state.range(1));
  sandbox::SandboxOptions options;
  options.picture_bytes = 16 * 1024;
  options.picture_counts = sandbox::PictureCounts{5, 3, 8};
  options.faults.latency_ms = latency_ms;
  options.faults.spare_credentials = true;
  SandboxJob job(options);
  if (!job.ok()) {
    state.SkipWithError("the sandbox did not start");
    return;
  }

  double seconds = 0;
  double peak = 0;
  for (auto _ : state) {
    ResetPeakMemory();
    const auto begin = std::chrono::steady_clock::now();
    if (job.Copy(items, transfer) != items) {
      state.SkipWithError("not every item was copied");
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    peak = std::max(peak, PeakMemoryMiB());
  }
  const double items_per_second = items * static_cast<double>(state.iterations()) / seconds;
  const double bound = latency_ms > 0 ? 5.0 / (kRequestsPerItem * latency_ms / 1000.0) : 0.0;
  state.counters["items/s"] = items_per_second;
  state.counters["bound"] = bound;
  state.counters["ratio"] = bound > 0 ? items_per_second / bound : 0.0;
  state.counters["peak_MiB"] = peak;
  state.SetLabel(std::to_string(latency_ms) + " ms, " +
                 std::to_string(transfer.picture_concurrency) + " at once");
}
BENCHMARK(BM_PictureConcurrency)
    ->ArgNames({"latency_ms", "concurrency", "items"})
    ->Args({20, 1, 200})
    ->Args({20, 4, 200})
    ->Args({50, 1, 200})
    ->Args({50, 4, 200})
    // The memory of the largest job a list may start, with nothing to wait for.
    ->Args({0, 4, 1000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
}  // namespace corvane::bench
