#include "copyjob/picture_queue.h"

#include <utility>

namespace corvane {
namespace {

// A test seam's in-memory answer in the form the pool gives: streamed into a temporary file.
PictureDownload FromSeam(TransferResult result, const std::string& folder) {
  PictureDownload download;
  if (!result.ok()) {
    download.Fail(std::move(result));
    return download;
  }
  download.file.Create(folder, &download.write_error);
  download.Append(result.body);
  if (!download.write_error.empty()) download.file.Discard();
  result.body.clear();
  download.result = std::move(result);
  return download;
}

}  // namespace

PictureQueue::PictureQueue(const PictureStageContext& context)
    : context_(context),
      limit_(context.picture_concurrency < 1 ? 1 : context.picture_concurrency),
      insert_at_(queue_.end()) {}

void PictureQueue::Add(PictureStep step) { queue_.push_back(std::move(step)); }

void PictureQueue::AddHere(PictureStep step) { queue_.insert(insert_at_, std::move(step)); }

void PictureQueue::AddFirst(PictureStep step) { queue_.push_front(std::move(step)); }

std::list<PictureStep>::iterator PictureQueue::NextReady() {
  for (auto it = queue_.begin(); it != queue_.end(); ++it) {
    if (!it->ready || it->ready()) return it;
  }
  return queue_.end();
}

void PictureQueue::Fetch(uint64_t id, PictureFetch fetch) {
  const bool description = fetch.call == PictureCall::kComHttpClient;
  const auto& seam = description ? context_.fetch_description_picture : context_.fetch_item_picture;
  if (seam) {
    Deliver(id, FromSeam(seam(fetch.url), fetch.folder));
  } else if (context_.downloader != nullptr) {
    context_.downloader->Start(std::move(fetch), [this, id](PictureDownload download) {
      Deliver(id, std::move(download));
    });
  } else {
    Deliver(id, FetchPicture(fetch));
  }
}

void PictureQueue::Deliver(uint64_t id, PictureDownload download) {
  // Notified under the lock: once the worker has taken the last outcome the queue may be gone.
  MutexLock lock(&mutex_);
  completed_.emplace_back(id, std::move(download));
  arrived_.NotifyOne();
}

bool PictureQueue::Run() {
  bool stopping = false;
  while (true) {
    while (!stopping && static_cast<int>(in_flight_.size()) < limit_) {
      auto next = NextReady();
      // With nothing in flight every step before a waiting one has finished: it may go.
      if (next == queue_.end() && in_flight_.empty()) next = queue_.begin();
      if (next == queue_.end()) break;
      if (next->picture && context_.safe_point && !context_.safe_point()) {
        stopping = true;
        break;
      }
      PictureStep step = std::move(*next);
      insert_at_ = queue_.erase(next);
      std::optional<PictureFetch> fetch = step.start ? step.start() : std::nullopt;
      insert_at_ = queue_.end();
      if (!fetch) continue;
      const uint64_t id = next_id_++;
      in_flight_.emplace(id, std::move(step.finish));
      Fetch(id, std::move(*fetch));
    }
    if (in_flight_.empty() && (stopping || queue_.empty())) return !stopping;
    if (in_flight_.empty()) continue;

    std::pair<uint64_t, PictureDownload> done;
    {
      MutexLock lock(&mutex_);
      while (completed_.empty()) arrived_.Wait(&mutex_);
      done = std::move(completed_.front());
      completed_.pop_front();
    }
    auto found = in_flight_.find(done.first);
    std::function<void(PictureDownload)> finish = std::move(found->second);
    in_flight_.erase(found);
    // A download the stop aborted is no outcome: it and everything still in flight is dropped.
    stopping = stopping || context_.Stopping();
    if (!stopping && finish) finish(std::move(done.second));
  }
}

}  // namespace corvane
