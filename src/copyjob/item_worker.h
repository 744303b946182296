#pragma once

// ItemWorker is one of the copy job's five worker threads: it claims item numbers one after
// another, fetches each item's detail answer (moving on to the next credential pair while the
// answer is an error), runs the item through the field, description picture and main picture
// stages and hands the finished package row to its job. A CopyJob owns its workers; each
// ItemWorker object lives on, and is used only by, the thread it runs on. The job side it talks
// to is ItemWorkerHost, which the CopyJob implements.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "copyjob/copy_job_environment.h"
#include "copyjob/picture_stage.h"
#include "net/cancel_token.h"
#include "net/picture_downloader.h"
#include "text/regex_matcher.h"
#include "text/xml_path.h"

namespace corvane {

// The job's side of a worker. Every call may come from any of the five worker threads at once.
class ItemWorkerHost {
 public:
  virtual ~ItemWorkerHost() = default;
  // The number of items of the job; fixed while workers run.
  virtual int TotalCount() const = 0;
  // Hands out the next item number (1..TotalCount), each exactly once; 0 when none is left.
  virtual int ClaimNextItem() = 0;
  // The list entry of the item as it is now; nullopt when the user deleted it from the list.
  virtual std::optional<ItemRow> ItemEntry(int item) const = 0;
  // Appends the row to the package rows and counts it as one step that no other worker can
  // interleave, records it with its picture files in the journal and marks the item's list entry
  // selected.
  virtual void AddFinishedRow(const std::string& row, int item,
                              const std::vector<std::string>& pictures) = 0;
  // Blocks while the job is paused. False when the job is stopping: the worker abandons its item
  // and ends without reporting itself finished. Never called while the worker holds a lock.
  virtual bool SafePoint() = 0;
  // The worker left its loop because no item was left; last_item is the last item number it
  // claimed (0 if none). Called once per worker; the call that completes the job ends it.
  virtual void WorkerFinished(int worker, int last_item) = 0;
  // An item went through every stage (its *item done* line is logged), with or without a row.
  virtual void ItemDone() {}
  // A picture of the item did not end up stored (a failed download or write); the log says why.
  virtual void PictureFailed(PictureFailure /*failure*/) {}
  // The item's row has a title over the listing's byte limit, cut to fit when `shortened`.
  virtual void LongTitle(bool /*shortened*/) {}
};

class ItemWorker {
 public:
  // worker: the worker number W, 1..5. The environment and the host must outlive the worker;
  // cancel (may be null) is handed to every request, so that a stop aborts it; pictures go
  // through the downloader (may be null: each is then fetched on the worker's thread).
  ItemWorker(int worker, const CopyJobEnvironment& environment, ItemWorkerHost& host,
             const CancelToken* cancel, PictureDownloader* downloader = nullptr);

  // Runs the item loop until no item is left (then reports to the host with WorkerFinished) or a
  // safe point says the job is stopping (then returns without reporting).
  void Run();

 private:
  // One item; false when the job stopped at a safe point and the item was abandoned.
  bool CopyItem(int item);
  // The credential index c walks the list 1..n in rotation.
  void AdvanceCredential();
  // The answer for the item ID with pair c; a failure with its reason when there is no pair or
  // nothing usable came back.
  TransferResult Fetch(const std::string& item_id) const;
  // Loads the answer's body into the worker's document; what XmlPath::Load returned.
  bool LoadAnswer(const TransferResult& answer);
  // The one line that says why item `item_text` gives no row.
  void LogFailure(const std::string& item_text, std::string_view reason) const;
  // Removes the picture files and folders made for an item that gives no row; what stays is
  // logged.
  void DiscardPictures(const std::vector<std::string>& pictures,
                       const std::vector<std::string>& folders, const std::string& item_text) const;
  // The item's done line, and the host told.
  void ItemFinished(const std::string& of_total);
  void Log(std::string text) const;

  const int worker_;
  const CopyJobEnvironment& environment_;
  ItemWorkerHost& host_;
  const CancelToken* cancel_;
  PictureDownloader* downloader_;
  const Clock& clock_;
  int credential_ = 0;  // c, 1-based into the credential list; 0 before the first item
  int last_item_ = 0;   // the last item number claimed; 0 until one is claimed
  XmlPath xml_;
  RegexMatcher matcher_;
};

// The log line the worker that ends the job writes before the package is written:
// stamp + " 线程：" + W + " 第：" + I + "/" + N + " 个宝贝 下载完成！成功： " + success +
// " 失败：" + failure + " 正在写文件...\r\n", with I the worker's last item number (0 if none).
std::string JobDoneLogLine(std::string_view stamp, int worker, int last_item, int total,
                           int success, int failure);

}  // namespace corvane
