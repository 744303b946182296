#pragma once

// The context a copy-job worker hands to its picture stages: which worker and item it is, where
// pictures go, where log lines go, and the seams tests use to replace the downloads. The worker
// owns it and fills it once per item; the stages only read it, on the worker's thread.

#include <functional>
#include <string>
#include <vector>

#include "base/activity_log.h"
#include "base/clock.h"
#include "net/cancel_token.h"
#include "net/picture_downloader.h"
#include "net/transfer_result.h"

namespace corvane {

// Why a picture did not end up stored.
enum class PictureFailure { kDownload, kWrite };

// What a worker hands to its picture stages.
struct PictureStageContext {
  explicit PictureStageContext(const Clock& stage_clock) : clock(&stage_clock) {}

  int worker = 0;              // W, 1..5
  int item = 0;                // I, 1-based item number
  int total = 0;               // N, TotalCount
  std::string picture_folder;  // PictureFolder, no trailing separator
  ActivityLog* log = nullptr;
  const Clock* clock;                   // never null; log stamps and picture names read it
  const CancelToken* cancel = nullptr;  // passed to every download
  // The job's transfer pool; null = each picture is fetched on the worker's own thread.
  PictureDownloader* downloader = nullptr;
  // At most this many pictures of the item are fetched at once (below 1 counts as 1). With 1 the
  // stages run exactly one picture after another.
  int picture_concurrency = 1;
  // When given, the path of every picture file the stages write is added here.
  std::vector<std::string>* written_pictures = nullptr;
  // When given, the path of every folder the stages make for the item's pictures (its description
  // folder) is added here, so that an item that gives no row can take it away again.
  std::vector<std::string>* picture_folders = nullptr;

  // True once the job is stopping: a download that came back empty was aborted, not failed.
  bool Stopping() const { return cancel != nullptr && cancel->cancelled(); }
  // Called between two pictures: blocks while the job is paused; false = the job is stopping,
  // the stage returns at once (the item is abandoned by the caller).
  std::function<bool()> safe_point;
  // Called once for every picture that did not end up stored: its download failed (after the
  // retry the policy allows; kDownload) or its file could not be written (kWrite). Its log lines
  // say why. A download the stop aborted is not counted. May be empty.
  std::function<void(PictureFailure)> picture_failed;
  // Download seams: empty = the real transport (ComHttpClient for description pictures,
  // TimedRequest for main and property pictures). Tests inject failures here.
  std::function<TransferResult(const std::string& url)> fetch_description_picture;
  std::function<TransferResult(const std::string& url)> fetch_item_picture;
};

}  // namespace corvane
