#pragma once

// PictureDownloader is the copy job's shared picture transfer pool: every worker hands it the
// pictures of its item, and one thread moves them all at once over libcurl's multi interface.
// The pool keeps its connections alive between pictures and opens at most host_connections
// connections to any one host (host name and port); transfers beyond that wait for a
// connection of their host. Bodies are streamed to temporary files, never held in memory. The
// job owns the downloader; Start may be called from any thread.

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/mutex.h"
#include "net/picture_download.h"

namespace corvane {

class CancelToken;

// Which of the system's two download calls a picture is fetched like: the same headers and
// limits as TimedRequest (main and property pictures: 90 seconds for the whole transfer) or as
// ComHttpClient (description pictures: 15 seconds for connecting and for any stall).
enum class PictureCall { kTimedRequest, kComHttpClient };

struct PictureFetch {
  std::string url;
  PictureCall call = PictureCall::kTimedRequest;
  std::string folder;                   // the temporary file is made in this folder
  const CancelToken* cancel = nullptr;  // a cancelled token ends the transfer within 0.1 s
};

// Fetches the picture on the calling thread (over its own connection handle) and streams it
// into a temporary file in fetch.folder. Bodies over 64 MiB, HTTP error statuses and transport
// failures are failed downloads; a cancelled one fails with "已取消".
PictureDownload FetchPicture(const PictureFetch& fetch);

class PictureDownloader {
 public:
  static constexpr int kDefaultHostConnections = 16;

  // host_connections below 1 counts as 1.
  explicit PictureDownloader(int host_connections = kDefaultHostConnections);
  // Ends every transfer still waiting or in flight as cancelled (their callbacks run), then
  // stops the pool's thread.
  ~PictureDownloader();
  PictureDownloader(const PictureDownloader&) = delete;
  PictureDownloader& operator=(const PictureDownloader&) = delete;

  using Done = std::function<void(PictureDownload)>;
  // Queues the fetch and returns at once. `done` is called exactly once, on the pool's thread
  // with no lock of the pool held, with the outcome; it must not block for long (every other
  // transfer waits meanwhile). Without a working pool thread it is called at once, failed.
  void Start(PictureFetch fetch, Done done);

  int host_connections() const { return host_connections_; }

 private:
  struct Transfer;
  void Run();

  const int host_connections_;
  void* multi_ = nullptr;  // the CURLM handle; used only by the pool's thread after start

  Mutex mutex_;
  std::vector<std::unique_ptr<Transfer>> queued_ GUARDED_BY(mutex_);
  bool closing_ GUARDED_BY(mutex_) = false;
  std::thread thread_;
};

}  // namespace corvane
