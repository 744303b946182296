// Sequential picture downloads from an in-process server on 127.0.0.1: a fresh connection for
// every request against the thread's kept-alive handle. Run with
//   build/release/bench/corvane_bench --benchmark_filter=Picture
// BM_PictureGetsKeptAliveOverFresh reports both rates and their ratio in one row.

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <chrono>
#include <string>
#include <thread>

#include "net/timed_request.h"

namespace corvane::bench {
namespace {

constexpr size_t kPictureBytes = 50 * 1024;
constexpr int kRequests = 1000;

// Serves one 50 KB picture for the length of one benchmark.
class PictureServer {
 public:
  PictureServer() {
    picture_.assign(kPictureBytes, '\0');
    picture_[0] = '\xFF';
    picture_[1] = '\xD8';
    for (size_t i = 2; i < picture_.size(); ++i) picture_[i] = static_cast<char>(i * 131 % 251);
    server_.Get("/picture.jpg", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(picture_, "image/jpeg");
    });
    // Without it the server's header and body writes meet the client's delayed ACK, and every
    // request on a kept-alive connection waits 40 ms.
    server_.set_tcp_nodelay(true);
    server_.set_keep_alive_max_count(2 * kRequests);
    server_.set_keep_alive_timeout(1);
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ > 0) {
      thread_ = std::thread([this] { server_.listen_after_bind(); });
      while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  ~PictureServer() {
    if (thread_.joinable()) {
      server_.stop();
      thread_.join();
    }
  }

  bool ok() const { return port_ > 0; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/picture.jpg"; }

 private:
  std::string picture_;
  httplib::Server server_;
  int port_ = -1;
  std::thread thread_;
};

// Downloads the picture kRequests times; false when any download failed.
bool GetPictures(const std::string& url, bool reuse_connection) {
  TimedRequestOptions options;
  options.reuse_connection = reuse_connection;
  options.max_body_bytes = kMaxPictureBytes;
  for (int i = 0; i < kRequests; ++i) {
    if (TimedRequest(url, options).size() != kPictureBytes) return false;
  }
  return true;
}

// range(0): 0 = a fresh connection per request, 1 = the thread's kept-alive handle.
void BM_PictureGets(benchmark::State& state) {
  const bool reuse = state.range(0) != 0;
  PictureServer server;
  if (!server.ok()) {
    state.SkipWithError("the local server did not start");
    return;
  }
  for (auto _ : state) {
    if (!GetPictures(server.url(), reuse)) {
      state.SkipWithError("a download failed");
      return;
    }
  }
  state.SetLabel(reuse ? "kept-alive handle" : "fresh connection per request");
  state.SetBytesProcessed(state.iterations() * kRequests * static_cast<int64_t>(kPictureBytes));
  state.counters["requests_per_second"] = benchmark::Counter(
      static_cast<double>(state.iterations() * kRequests), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PictureGets)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_PictureGetsKeptAliveOverFresh(benchmark::State& state) {
  PictureServer server;
  if (!server.ok()) {
    state.SkipWithError("the local server did not start");
    return;
  }
  using Clock = std::chrono::steady_clock;
  double fresh_seconds = 0;
  double kept_seconds = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    const bool fresh_ok = GetPictures(server.url(), /*reuse_connection=*/false);
    const auto middle = Clock::now();
    const bool kept_ok = GetPictures(server.url(), /*reuse_connection=*/true);
    const auto end = Clock::now();
    if (!fresh_ok || !kept_ok) {
      state.SkipWithError("a download failed");
      return;
    }
    fresh_seconds += std::chrono::duration<double>(middle - start).count();
    kept_seconds += std::chrono::duration<double>(end - middle).count();
  }
  const double requests = static_cast<double>(state.iterations() * kRequests);
  state.counters["fresh_per_second"] = requests / fresh_seconds;
  state.counters["kept_per_second"] = requests / kept_seconds;
  state.counters["kept_over_fresh"] = fresh_seconds / kept_seconds;
}
BENCHMARK(BM_PictureGetsKeptAliveOverFresh)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace corvane::bench
