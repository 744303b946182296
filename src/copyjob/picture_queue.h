#pragma once

// PictureQueue runs the picture downloads of one item: the stages add their steps in the order
// the pictures are taken (description passes, main pictures, property pictures), and the queue
// starts them in that order, at most the context's picture_concurrency at once, and hands each
// outcome back to its step. Every step's start and finish run on the calling worker's thread,
// one at a time, so the stages need no locks. With a concurrency of 1 each step starts only
// after the one before it has finished: the order of every log line and file is that of a plain
// loop. One queue per item; it lives on the worker's stack and is used by that thread only.

#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <optional>

#include "base/mutex.h"
#include "copyjob/picture_stage.h"
#include "net/picture_download.h"
#include "net/picture_downloader.h"

namespace corvane {

struct PictureStep {
  // Runs when the step is reached: its log lines, its name. Returns the picture to fetch, or
  // nullopt when the step is done with that (a skipped picture, a log line).
  std::function<std::optional<PictureFetch>()> start;
  // Runs with the outcome of the fetch; not called when the job stops meanwhile.
  std::function<void(PictureDownload)> finish;
  // When given, the step is not started before this says true; later steps may go first.
  // It must become true once every step before it has finished.
  std::function<bool()> ready;
  // A picture's step passes the context's safe point before it starts; a step that only logs
  // or plans does not.
  bool picture = true;
};

class PictureQueue {
 public:
  explicit PictureQueue(const PictureStageContext& context);
  PictureQueue(const PictureQueue&) = delete;
  PictureQueue& operator=(const PictureQueue&) = delete;

  // At the end of the queue.
  void Add(PictureStep step);
  // Called from a step's start: the new steps take that step's place, in the order added.
  void AddHere(PictureStep step);
  // At the front of the queue: the next step to start (a second try).
  void AddFirst(PictureStep step);

  // Runs until every step has finished (true) or the job stops (false): a stop at a safe point
  // or a cancelled download starts nothing more, and the transfers in flight are waited for
  // (the stop aborts them) and dropped with their temporary files. The context's safe point is
  // passed before every picture.
  bool Run();

 private:
  // Starts the fetch: in the job's pool, or on this thread when there is none (or a test seam
  // replaces the download). The outcome arrives in completed_.
  void Fetch(uint64_t id, PictureFetch fetch);
  void Deliver(uint64_t id, PictureDownload download);
  // The first step that may start now; queue_.end() when none.
  std::list<PictureStep>::iterator NextReady();

  const PictureStageContext& context_;
  const int limit_;
  std::list<PictureStep> queue_;
  std::list<PictureStep>::iterator insert_at_;  // where AddHere puts steps; end() otherwise
  std::map<uint64_t, std::function<void(PictureDownload)>> in_flight_;
  uint64_t next_id_ = 0;

  Mutex mutex_;
  CondVar arrived_;
  std::deque<std::pair<uint64_t, PictureDownload>> completed_ GUARDED_BY(mutex_);
};

}  // namespace corvane
