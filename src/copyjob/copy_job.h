#pragma once

// CopyJob is Corvane's main job: it turns every entry of the item list into one row of the data
// package and a set of picture files, with five ItemWorker threads, and writes the package when
// they are done. It owns the job's counters, the collected rows and the worker threads; the front
// end owns the CopyJob and calls it from one thread (the window thread or the command line's main
// thread). Pause, Resume and Stop take effect at the workers' safe points; Stop also aborts the
// requests in flight, so it answers within about a second. No thread is ever killed.

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "copyjob/item_worker.h"
#include "net/cancel_token.h"

namespace corvane {

// The counters at the moment FinishJob ran.
struct CompletionSummary {
  int total = 0, success = 0, failure = 0;
  // "下载总数： " + total, "成功下载： " + success, "下载失败： " + failure.
  std::array<std::string, 3> Lines() const;
  // The button that explains failures is shown only when some item failed.
  bool show_failure_help() const { return failure != 0; }
};

enum class StopAnswer { kYes, kNo, kCancel };

struct StartOutcome {
  enum class Kind { kNothingToDo, kRefused, kStarted } kind = Kind::kNothingToDo;
  // For kRefused: "请检查保存的文件名是否正确！" or the 1000-entry message (title "提示").
  std::string message;
};

class CopyJob : private ItemWorkerHost {
 public:
  // At most this many list entries per job.
  static constexpr int kMaxItems = 1000;
  static constexpr int kWorkers = 5;

  explicit CopyJob(CopyJobEnvironment environment);
  // A running job is stopped as with StopAnswer::kNo and its threads are joined.
  ~CopyJob() override;
  CopyJob(const CopyJob&) = delete;
  CopyJob& operator=(const CopyJob&) = delete;

  // The press of "生成数据包". An empty list (or a missing list, settings or log) and a job that
  // is still running give kNothingToDo; an empty OutputPath or more than 1000 entries give
  // kRefused with the message to show, and change nothing. Otherwise removes the entries with an
  // empty ID, logs the remaining count, resets the counters, creates PictureFolder (a failure is
  // logged with its reason; the pictures that then cannot be written are counted as they fail),
  // starts the five workers unpaused and returns kStarted at once.
  StartOutcome Start();

  // Hold the workers at their next safe point / let them go on. A request in progress completes
  // first. The paused flag is what the pause button shows; Start clears it.
  void Pause();
  void Resume();
  bool paused() const;
  // How many workers are held at a safe point by the pause right now (5 once a paused job has
  // come to rest).
  int held_workers() const;

  // The answer to the stop question. kCancel changes nothing. kYes and kNo stop the workers at
  // their next safe point, abort their requests and wait until every worker has ended (within
  // about a second); then kYes runs FinishJob on the calling thread (the package holds exactly the
  // rows finished so far) and kNo goes back to idle without writing or changing anything. A kNo
  // from another thread while a kYes is still waiting for the workers turns that stop into kNo.
  // When the normal end has already begun, Stop only waits for it to complete; called from the
  // finish callback it returns at once. Without a running job it does nothing.
  void Stop(StopAnswer answer);

  // True from a successful Start until FinishJob has completed or a stop has ended the job.
  bool running() const;
  // Blocks until the job has finished or been stopped; returns at once when called from the
  // finish callback.
  void WaitUntilIdle();
  // Waits at most the given time for the job to become idle; true when it is.
  bool WaitUntilIdleFor(std::chrono::milliseconds limit);

  // The counters of the current (or last) job; they keep their values after it ends.
  int TotalCount() const override;
  int SuccessCount() const;
  int FailureCount() const;
  // Items that went through every stage so far, with or without a row.
  int DoneCount() const;
  // Pictures of this job that did not end up stored: a failed download or a failed write (into
  // a picture folder that could not be made, say). Each has a log line that says why.
  int FailedPictureCount() const;
  // Whether the last FinishJob wrote the package file.
  bool package_written() const;
  // The rows collected so far, in the placeholder form, in the order the items finished.
  std::string PackageRows() const;

  // Called once per FinishJob, on the thread that runs it (the last worker at the normal end,
  // the Stop caller after "是"), with the summary to show. It must not block on the thread that
  // calls Stop or WaitUntilIdle. Set it before Start.
  void set_on_finished(std::function<void(const CompletionSummary&)> callback);

 private:
  enum class State { kIdle, kRunning, kFinishing, kStopping };

  // ItemWorkerHost, called by the workers.
  int ClaimNextItem() override;
  void AddFinishedRow(const std::string& row, int item) override;
  bool SafePoint() override;
  void WorkerFinished(int worker, int last_item) override;
  void ItemDone() override;
  void PictureFailed() override;

  void RunWorker(int worker);
  // Writes the package, removes the selected entries and reports the summary.
  void FinishJob();
  void JoinWorkers();
  void BecomeIdle();
  // True on one of this job's worker threads.
  bool OnWorkerThread() const;

  const CopyJobEnvironment environment_;
  const Clock& clock_;
  std::function<void(const CompletionSummary&)> on_finished_;

  std::atomic<int> total_count_{0};
  std::atomic<int> next_item_{0};
  std::atomic<int> finished_workers_{0};
  std::atomic<int> success_count_{0};
  std::atomic<int> failure_count_{0};
  std::atomic<int> done_count_{0};
  std::atomic<int> failed_picture_count_{0};
  std::atomic<bool> package_written_{false};

  // JobLock: a row, its count and its list mark are added as one step.
  mutable std::mutex job_lock_;
  std::string package_rows_;  // protected by job_lock_

  mutable std::mutex control_mutex_;
  std::condition_variable control_changed_;  // state_ or paused_ changed
  State state_ = State::kIdle;               // protected by control_mutex_
  bool paused_ = false;                      // protected by control_mutex_
  StopAnswer stop_answer_ = StopAnswer::kNo;  // protected by control_mutex_
  int held_workers_ = 0;                     // protected by control_mutex_
  CancelToken cancel_;

  std::mutex threads_mutex_;
  std::vector<std::thread> workers_;  // protected by threads_mutex_
};

}  // namespace corvane
