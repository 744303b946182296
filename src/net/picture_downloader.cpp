#include "net/picture_downloader.h"

#include <curl/curl.h>

#include <optional>
#include <system_error>
#include <utility>

#include "net/cancel_token.h"
#include "net/com_http_client.h"
#include "net/curl_transfer.h"
#include "net/http_exchange.h"
#include "net/http_request_engine.h"
#include "net/timed_request.h"

namespace corvane {
namespace {

// How long the pool's thread sleeps at most between two looks at the cancel tokens.
constexpr int kPollMilliseconds = 100;
constexpr long kTimedRequestLimitMs = 90L * 1000L;
// No picture holds a worker longer than 90 seconds, and a host that sends under 1 KiB a second
// for 15 seconds gives it back early, whichever call the picture goes through.
constexpr int kPictureLimitSeconds = 90;
constexpr long kPictureLowSpeedBytes = 1024;
constexpr int kPictureLowSpeedSeconds = 15;

// The request the system's download call would make for the picture, streaming into *download.
void BuildRequest(const PictureFetch& fetch, CurlRequest* request, PictureDownload* download) {
  if (fetch.call == PictureCall::kComHttpClient) {
    ComHttpOptions options;
    options.cancel = fetch.cancel;
    options.max_body_bytes = kMaxPictureBytes;
    options.total_limit_seconds = kPictureLimitSeconds;
    options.low_speed_bytes_per_second = kPictureLowSpeedBytes;
    ComHttpTransferRequest(fetch.url, options, request);
  } else {
    HttpExchange exchange;
    exchange.url = fetch.url;
    exchange.time_limit_ms = kTimedRequestLimitMs;
    exchange.cancel = fetch.cancel;
    exchange.max_body_bytes = kMaxPictureBytes;
    exchange.low_speed_bytes = kPictureLowSpeedBytes;
    exchange.low_speed_seconds = kPictureLowSpeedSeconds;
    EngineTransferRequest(exchange, request);
  }
  request->stream = download;
  download->file.Create(fetch.folder, &download->write_error);
}

// A successful transfer keeps its file only when every byte reached it.
void Finish(TransferResult result, PictureDownload* download) {
  if (!result.ok()) {
    download->Fail(std::move(result));
    return;
  }
  if (!download->write_error.empty()) download->file.Discard();
  download->result = std::move(result);
}

}  // namespace

PictureDownload FetchPicture(const PictureFetch& fetch) {
  PictureDownload download;
  if (fetch.cancel != nullptr && fetch.cancel->cancelled()) {
    download.Fail(TransferResult::Failure(kCancelledText));
    return download;
  }
  CurlRequest request;
  BuildRequest(fetch, &request, &download);
  Finish(PerformTransfer(request), &download);
  return download;
}

struct PictureDownloader::Transfer {
  PictureFetch fetch;
  Done done;
  CurlRequest request;
  PictureDownload download;
  CURL* curl = nullptr;
  std::unique_ptr<CurlTransfer> transfer;

  ~Transfer() {
    transfer.reset();
    if (curl != nullptr) curl_easy_cleanup(curl);
  }
};

PictureDownloader::PictureDownloader(int host_connections)
    : host_connections_(host_connections < 1 ? 1 : host_connections) {
  if (curl_global_init(CURL_GLOBAL_ALL) != CURLE_OK) return;
  CURLM* multi = curl_multi_init();
  if (multi == nullptr) return;
  const long limit = host_connections_;
  curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, limit);
  // Idle connections stay open for reuse: room for every host the pictures come from.
  curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, limit * 4);
  multi_ = multi;
  try {
    thread_ = std::thread(&PictureDownloader::Run, this);
  } catch (const std::system_error&) {
    curl_multi_cleanup(multi);
    multi_ = nullptr;
  }
}

PictureDownloader::~PictureDownloader() {
  {
    MutexLock lock(&mutex_);
    closing_ = true;
  }
  if (thread_.joinable()) {
    curl_multi_wakeup(static_cast<CURLM*>(multi_));
    thread_.join();
  }
  if (multi_ != nullptr) curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

void PictureDownloader::Start(PictureFetch fetch, Done done) {
  auto transfer = std::make_unique<Transfer>();
  transfer->fetch = std::move(fetch);
  transfer->done = std::move(done);
  {
    MutexLock lock(&mutex_);
    if (multi_ != nullptr && !closing_) {
      queued_.push_back(std::move(transfer));
      transfer = nullptr;
    }
  }
  if (transfer == nullptr) {
    curl_multi_wakeup(static_cast<CURLM*>(multi_));
    return;
  }
  transfer->download.Fail(TransferResult::Failure(kNoTransferText));
  transfer->done(std::move(transfer->download));
}

void PictureDownloader::Run() {
  auto* multi = static_cast<CURLM*>(multi_);
  std::vector<std::unique_ptr<Transfer>> active;
  // Ends the transfer: out of the multi handle, its outcome made, its callback run.
  auto complete = [&](size_t index, int code, std::optional<TransferResult> forced) {
    std::unique_ptr<Transfer> transfer = std::move(active[index]);
    active.erase(active.begin() + static_cast<std::ptrdiff_t>(index));
    curl_multi_remove_handle(multi, transfer->curl);
    TransferResult result = transfer->transfer->Conclude(code);
    Finish(forced ? std::move(*forced) : std::move(result), &transfer->download);
    PictureDownload download = std::move(transfer->download);
    Done done = std::move(transfer->done);
    transfer.reset();
    done(std::move(download));
  };
  while (true) {
    std::vector<std::unique_ptr<Transfer>> arrived;
    bool closing = false;
    {
      MutexLock lock(&mutex_);
      arrived.swap(queued_);
      closing = closing_;
    }
    for (std::unique_ptr<Transfer>& transfer : arrived) {
      BuildRequest(transfer->fetch, &transfer->request, &transfer->download);
      transfer->curl = curl_easy_init();
      bool added = false;
      if (transfer->curl != nullptr) {
        transfer->transfer = std::make_unique<CurlTransfer>(transfer->curl, transfer->request);
        added =
            transfer->transfer->ready() && curl_multi_add_handle(multi, transfer->curl) == CURLM_OK;
      }
      if (added) {
        active.push_back(std::move(transfer));
        continue;
      }
      if (transfer->transfer) transfer->transfer->Conclude(CURLE_FAILED_INIT);
      transfer->download.Fail(TransferResult::Failure(kNoTransferText));
      Done done = std::move(transfer->done);
      PictureDownload download = std::move(transfer->download);
      transfer.reset();
      done(std::move(download));
    }
    // A cancelled transfer (or every transfer, when the pool closes) ends now, whatever it is
    // waiting for.
    for (size_t i = active.size(); i-- > 0;) {
      const CancelToken* cancel = active[i]->fetch.cancel;
      if (closing || (cancel != nullptr && cancel->cancelled())) {
        complete(i, CURLE_ABORTED_BY_CALLBACK, TransferResult::Failure(kCancelledText));
      }
    }
    if (closing) break;

    int running = 0;
    curl_multi_perform(multi, &running);
    // The messages do not survive the removal of their handles: read them all first.
    std::vector<std::pair<CURL*, CURLcode>> ended;
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
      if (message->msg == CURLMSG_DONE)
        ended.emplace_back(message->easy_handle, message->data.result);
    }
    for (const auto& [curl, code] : ended) {
      for (size_t i = 0; i < active.size(); ++i) {
        if (active[i]->curl == curl) {
          complete(i, code, std::nullopt);
          break;
        }
      }
    }
    curl_multi_poll(multi, nullptr, 0, kPollMilliseconds, nullptr);
  }
}

}  // namespace corvane
