// A check of a copied package against the simulated marketplace in this process: one item-detail
// request per item, answered after 50 ms as a real platform might, with the job's five workers,
// so the bound is 100 items per second. "peak_rss_mb" is the process's peak resident memory
// after the run (the copy that made the package included), an upper bound for the check's own.
// Run with
//   build/release/bench/corvane_bench --benchmark_filter=CheckJob

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <optional>
#include <string>

#include "copyjob/check_job.h"
#include "sandbox_job.h"

namespace corvane::bench {
namespace {

void BM_CheckJob(benchmark::State& state) {
  const int items = static_cast<int>(state.range(0));
  constexpr int kLatencyMs = 50;
  // The package is copied from a sandbox without delay; the check asks one that answers late.
  sandbox::SandboxOptions copied;
  copied.picture_bytes = 2048;
  copied.picture_counts = sandbox::PictureCounts{1, 0, 0};
  SandboxJob copier(copied);
  sandbox::SandboxOptions later = copied;
  later.faults.latency_ms = kLatencyMs;
  later.faults.spare_credentials = true;
  SandboxJob checker(later);
  if (!copier.ok() || !checker.ok()) {
    state.SkipWithError("the sandbox did not start");
    return;
  }
  if (copier.Copy(items, TransferSettings(), Settings()) != items) {
    state.SkipWithError("not every item was copied");
    return;
  }
  for (auto _ : state) {
    const std::optional<int> checked = checker.Check(copier.output().OutputPath);
    if (checked != items) state.SkipWithError("not every item was checked");
  }
  state.SetItemsProcessed(state.iterations() * items);
  const double bound = 1000.0 / kLatencyMs * CheckJob::kWorkers;
  state.counters["bound_items_per_s"] = bound;
  state.counters["share_of_bound"] = benchmark::Counter(
      static_cast<double>(items) / bound, benchmark::Counter::kIsIterationInvariantRate);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_CheckJob)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

}  // namespace
}  // namespace corvane::bench
