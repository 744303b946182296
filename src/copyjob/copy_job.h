#pragma once

// CopyJob is Corvane's main job: it turns every entry of the item list into one row of the data
// package and a set of picture files, with five ItemWorker threads, and writes the package when
// they are done. It owns the job's counters, the collected rows and the worker threads; the front
// end owns the CopyJob and calls it from one thread (the window thread or the command line's main
// thread). Pause, Resume and Stop take effect at the workers' safe points; Stop also aborts the
// requests in flight, so it answers within about a second. No thread is ever killed.
//
// The job works on the list entries present when it starts, followed by their identity: the user
// may delete, clear or import rows while it runs. An entry deleted before a worker took it is not
// copied; one already taken is finished and its row goes to the package. At the end exactly the
// entries that produced a row leave the list.
//
// The job keeps the rules that protect a seller's work, whatever the front end: it holds the
// package's lock (PackageLock) from Start to its end, so two jobs never write one package; Start
// does not replace an existing package unless asked to (StartOutcome::Kind::kPackageExists); a
// job that copied nothing writes no package, so an existing one stays as it was. How the job
// ended is one value, JobOutcome, delivered once to the end callback.
//
// Every notification (the end callback, the list's changes, the log's lines) is delivered with
// none of the job's locks held, and Start, Stop, WaitUntilIdle and the queries are safe to call
// from any thread and from inside any of them.
//
// The job's entries and its finished rows are also kept in a journal beside the package
// (JobJournal), so that a job that was killed can be found (FindUnfinishedJobs) and resumed:
// Start with resume keeps the journal's rows and copies only the rest.

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/mutex.h"
#include "collect/list_file.h"
#include "copyjob/item_worker.h"
#include "copyjob/job_journal.h"
#include "copyjob/job_outcome.h"
#include "copyjob/package_lock.h"
#include "net/cancel_token.h"
#include "net/picture_downloader.h"
#include "settings/page_numbers.h"

namespace corvane {

// How a stop ends the job: kYes writes what is finished; kNo writes nothing and keeps the journal,
// so the job can be continued (the command line's Ctrl-C, the window's exit); kAbandon writes
// nothing and gives the job up (the window's "否"): the journal is removed and forgotten, so no
// start asks about it again, and the finished entries lose the selection the job gave them.
enum class StopAnswer { kYes, kNo, kAbandon, kCancel };

struct StartOutcome {
  enum class Kind {
    kNothingToDo,    // an empty list, or a job is running; nothing to say
    kRefused,        // message says why (title "提示"); nothing changed
    kPackageExists,  // a package lies at the output path and replace_existing was not given;
                     // nothing changed: ask the user, then call Start again
    // A ticked settings box whose number cannot be used (settings/page_numbers.h): message
    // names every such box, unusable_numbers lists them; nothing changed.
    kUnusableSettings,
    kStarted,
  } kind = Kind::kNothingToDo;
  // For kRefused: "请检查保存的文件名是否正确！" or the 1000-entry message, another job holding
  // the package, or why a journal cannot be continued.
  std::string message;
  // For kPackageExists: the package's path.
  std::string package_path = {};
  // For kUnusableSettings: the boxes, in the page's order.
  std::vector<UnusableNumber> unusable_numbers = {};
};

struct StartOptions {
  // Continue the job whose journal lies beside the package: its rows are kept (those whose
  // picture files are all still there), the list entries they came from are not copied again.
  // Without a journal the job starts from the beginning.
  bool resume = false;
  // Replace a package that already lies at the output path when the job ends. Without it Start
  // gives kPackageExists and changes nothing, so a package is never replaced silently.
  bool replace_existing = false;
};

class CopyJob : private ItemWorkerHost {
 public:
  // At most this many list entries per job (the list files' kJobEntryLimit).
  static constexpr int kMaxItems = static_cast<int>(kJobEntryLimit);
  static constexpr int kWorkers = 5;

  explicit CopyJob(CopyJobEnvironment environment);
  // A running job is stopped as with StopAnswer::kNo and its threads are joined.
  ~CopyJob() override;
  CopyJob(const CopyJob&) = delete;
  CopyJob& operator=(const CopyJob&) = delete;

  // The press of "生成数据包". An empty list (or a missing list, settings or log) and a job that
  // is still running give kNothingToDo; a ticked settings box without a usable number gives
  // kUnusableSettings; an empty OutputPath, more than 1000 entries or a package
  // whose lock another job holds give kRefused with the message to show; an existing package at
  // the output path without options.replace_existing gives kPackageExists; these change nothing.
  // Otherwise takes the package's lock (held until the job has ended), removes the entries with
  // an empty ID, logs the remaining count, resets the counters, creates PictureFolder (a failure
  // is logged with its reason; the pictures that then cannot be written are counted as they
  // fail), opens the journal with the job's entries, starts the five workers unpaused and
  // returns kStarted at once. Called from one of the job's own callbacks or worker threads it
  // gives kNothingToDo.
  StartOutcome Start(StartOptions options = {});

  // True when a journal of an unfinished job lies beside the package at the output path.
  static bool HasJournal(const std::string& output_path);

  // Hold the workers at their next safe point / let them go on. A request in progress completes
  // first. The paused flag is what the pause button shows; Start clears it.
  void Pause();
  void Resume();
  bool paused() const;
  // How many workers are held at a safe point by the pause right now (5 once a paused job has
  // come to rest).
  int held_workers() const;

  // The answer to the stop question. kCancel changes nothing. kYes, kNo and kAbandon stop the
  // workers at their next safe point, abort their requests and wait until every worker has ended
  // (within about a second); then kYes runs FinishJob on the calling thread (the package holds
  // exactly the rows finished so far), kNo goes back to idle without writing anything (the journal
  // is kept) and kAbandon does so too but removes the journal (and its remembered path), clears
  // the selection of the entries the job copied and logs that no package was written. A kNo or
  // kAbandon from another thread while a kYes is still waiting for the workers turns that stop
  // into the later answer. When the normal end has already begun, Stop only waits for it to
  // complete. Called on a worker thread (from a log or list subscriber) it starts the stop and
  // returns at once; a helper thread finishes it. Called from the job's own callbacks it returns at
  // once. Without a running job it does nothing.
  void Stop(StopAnswer answer);
  // Stop without waiting, for a front end whose thread must go on (the window, the command
  // line's Ctrl-C): the stop starts at once and the job's own helper thread waits for the
  // workers and ends the job as Stop would (the end callback runs there); the job joins the
  // helper (WaitUntilIdle, the next Start, the destructor). A stop or the normal end already
  // under way decides how the job ends (a kNo still turns a waiting kYes into kNo); asked for
  // while Start is setting the job up, Start carries it out. Safe from any thread.
  void RequestStop(StopAnswer answer);

  // True from a successful Start until FinishJob has completed or a stop has ended the job.
  bool running() const;
  // Blocks until the job has finished or been stopped and its callbacks have returned; returns at
  // once when called from one of the job's callbacks or worker threads.
  void WaitUntilIdle();

  // The counters of the current (or last) job; they keep their values after it ends. TotalCount
  // and SuccessCount count the entries this run works on; ResumedCount the rows kept from the
  // journal.
  int TotalCount() const override;
  int ResumedCount() const;
  int SuccessCount() const;
  int FailureCount() const;
  // Items that went through every stage so far, with or without a row.
  int DoneCount() const;
  // Pictures of this job that did not end up stored: a failed download or a failed write (into
  // a picture folder that could not be made, say). Each has a log line that says why.
  int FailedPictureCount() const;
  // How the last started job ended; nullopt before one has ended.
  std::optional<JobOutcome> LastOutcome() const;
  // The rows collected so far, in the placeholder form, in the order the items finished.
  std::string PackageRows() const;

  // Called once whenever a started job ends, with how it ended: after the package was written
  // (or not) and the package's lock released, with no lock held, on the thread that ended it
  // (the last worker at the normal end, the Stop caller or its helper after a stop). running()
  // is still true inside it. It must not wait for a thread that is waiting in Stop or
  // WaitUntilIdle. Set it before Start.
  void set_on_end(std::function<void(const JobOutcome&)> callback);

 private:
  enum class State { kIdle, kStarting, kRunning, kFinishing, kStopping };

  // ItemWorkerHost, called by the workers.
  int ClaimNextItem() override;
  std::optional<ItemRow> ItemEntry(int item) const override;
  void AddFinishedRow(const std::string& row, int item,
                      const std::vector<std::string>& pictures) override;
  bool SafePoint() override;
  void WorkerFinished(int worker, int last_item) override;
  void ItemDone() override;
  void PictureFailed(PictureFailure failure) override;
  void LongTitle(bool shortened) override;

  // The part of Start after the job was claimed; state_ is kStarting.
  StartOutcome StartClaimed(const StartOptions& options);
  // Sets the state back to idle after a start that did not start, without callbacks.
  void AbandonStart();
  // Reads the journal for a resumed job and applies its ResumePlan (resume_plan.h): the rows to
  // keep, and the entries they came from (one entry with the row's item number each, where the
  // list has one); *unmatched gets the recorded entries of kept rows that no list entry stands
  // for. Logs the plan's line and marks the entries of kept rows. *refusal is set when the
  // journal cannot be read or continued.
  void ResumeFromJournal(const std::vector<std::pair<EntryId, ItemRow>>& entry_rows, int layout,
                         std::vector<JournalRecord>* kept, std::vector<EntryId>* resumed,
                         std::vector<ItemRow>* unmatched, std::string* refusal);
  void RunWorker(int worker, PictureDownloader* downloader);
  // Stop and RequestStop: starts the stop and, when `wait` and the calling thread may wait,
  // completes it on this thread; otherwise the stop helper completes it.
  void StopJob(StopAnswer answer, bool wait);
  // Waits for the stopped workers, then writes the package ("是") or not ("否") and ends the job.
  void CompleteStop();
  // Writes the package (unless no row was copied), removes the copied entries and returns the
  // outcome.
  JobOutcome FinishJob(JobOutcome::Ending ending);
  // Ends a job stopped with kAbandon: logs that no package was written, removes the journal and
  // takes the copied entries out of the selection.
  JobOutcome AbandonJob();
  // The counts of the job as they stand, in an outcome of the ending.
  JobOutcome CountedOutcome(JobOutcome::Ending ending) const;
  // Deletes the journal of a job whose end needs it no more; a failure is logged and noted in
  // the outcome.
  void RemoveJournal(JobOutcome* outcome);
  // Logs that the remembered unfinished jobs could not be written (the next start may then not
  // offer this job, or offer it once more).
  void UnfinishedPathsNotWritten(const std::string& error);
  // Releases the package's lock, delivers the end callback, then becomes idle.
  void EndJob(const JobOutcome& outcome);
  void JoinWorkers();
  // Joins the workers and the stop helper of a job that has ended.
  void JoinThreads();
  // Counts a failed journal write; the first of a job is logged with its reason.
  void JournalWriteFailed(const std::string& reason);
  // The journal beside this job's package.
  std::string JournalPath() const;

  const CopyJobEnvironment environment_;
  const Clock& clock_;
  std::function<void(const JobOutcome&)> on_end_ GUARDED_BY(control_mutex_);
  std::optional<JobOutcome> last_outcome_ GUARDED_BY(control_mutex_);

  std::atomic<int> total_count_{0};
  std::atomic<int> next_item_{0};
  std::atomic<int> finished_workers_{0};
  std::atomic<int> success_count_{0};
  std::atomic<int> failure_count_{0};
  std::atomic<int> done_count_{0};
  std::atomic<int> failed_picture_count_{0};
  std::atomic<int> failed_picture_write_count_{0};
  std::atomic<int> long_title_count_{0};
  std::atomic<int> shortened_title_count_{0};
  std::atomic<int> resumed_count_{0};
  std::atomic<int> journal_write_failures_{0};

  // The entries of the job, item k at k − 1, with the item number they had at the start; written
  // by Start before the workers exist, read-only while they run.
  struct JobEntry {
    EntryId entry = 0;
    std::string item_id;
  };
  std::vector<JobEntry> entries_;
  // Held from Start until the job has ended; set by Start, released by EndJob.
  std::optional<PackageLock> package_lock_;

  // JobLock: a row, its count and the entry it came from are added as one step.
  mutable Mutex job_lock_;
  std::string package_rows_ GUARDED_BY(job_lock_);
  std::vector<EntryId> copied_ GUARDED_BY(job_lock_);  // entries that have a row
  JobJournal journal_;

  mutable Mutex control_mutex_;
  CondVar control_changed_;  // state_ or paused_ changed
  State state_ GUARDED_BY(control_mutex_) = State::kIdle;
  bool paused_ GUARDED_BY(control_mutex_) = false;
  StopAnswer stop_answer_ GUARDED_BY(control_mutex_) = StopAnswer::kNo;
  // A stop asked for while Start was still setting the job up; Start carries it out.
  std::optional<StopAnswer> pending_stop_ GUARDED_BY(control_mutex_);
  int held_workers_ GUARDED_BY(control_mutex_) = 0;
  CancelToken cancel_;

  Mutex threads_mutex_;
  std::vector<std::thread> workers_ GUARDED_BY(threads_mutex_);
  // Completes a RequestStop, or a Stop asked for on a worker.
  std::thread stop_helper_ GUARDED_BY(threads_mutex_);
  // The job's picture transfer pool: made by Start, dropped once the workers are joined.
  std::unique_ptr<PictureDownloader> downloader_ GUARDED_BY(threads_mutex_);
};

}  // namespace corvane
