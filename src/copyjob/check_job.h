#pragma once

// CheckJob keeps a copied shop current: it reads a package Corvane wrote (ReadPackage), fetches
// every item's detail answer again with the copy job's five workers, credentials and retries (no
// pictures), runs it through the same field rules with the settings as they are now and
// compares the row a copy would write today with the package's (CompareItem). How it ended is one
// value, CheckOutcome, delivered once to the end callback for every started job; the front ends
// word it and write the report and the updated package from it (check_output.h).
//
// A package that another job is writing (its PackageLock held) is refused by Start, which takes
// the lock before anything reads the package; the job holds it until it has ended, so no copy
// job replaces the package while it is compared. Start does nothing else that waits on the disk:
// the package is read and split on the job's own thread, so a large package never holds up the
// window thread. What the read refuses (a package that cannot be read, no package, rows that
// cannot be read, each named) and a package without rows arrive as the outcome's ending.
//
// The front end owns the job and calls Start, WaitUntilIdle and the destructor from one thread;
// RequestStop and the queries are safe from any thread. RequestStop aborts the requests in
// flight through the cancel token and the workers end at their next item. Callbacks (the end
// callback, the log's subscribers) run with no lock of the job held, on the job's own threads;
// every public call but the destructor is safe from inside them (see each call).

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/mutex.h"
#include "copyjob/copy_job_environment.h"
#include "copyjob/item_changes.h"
#include "copyjob/package_lock.h"
#include "net/cancel_token.h"
#include "package/package_reader.h"

namespace corvane {

// One row of the package, checked.
struct ItemCheck {
  enum class State {
    kNotChecked,  // the job was stopped before it
    kUnchanged,
    kChanged,
    kTakenDown,  // "已下架": the item does not exist or is not for sale any more
    kFailed,     // the answer held no item; failure says why
  };
  State state = State::kNotChecked;
  int index = 0;  // the row's place in the package, 1-based
  std::string item_id;
  std::string title;  // as the package holds it
  std::string failure;
  ItemChanges changes;
  // For kChanged: the row a copy would write today, split into its fields (GBK, quoted as the
  // package writer quotes them).
  std::vector<std::string> new_fields;
};

struct CheckOutcome {
  enum class Ending {
    kFinished,
    kStopped,
    // Nothing was checked: the package could not be read, is no package, has rows that cannot
    // be read (problems names them) or there are no credentials; refusal says so, for the user.
    kRefused,
    kEmpty,  // the package holds no rows: nothing to check
  };
  Ending ending = Ending::kFinished;
  std::string package_path;
  std::string refusal;                         // for kRefused
  std::vector<PackageLineProblem> problems;    // for kRefused: rows that cannot be read
  std::shared_ptr<const PackageRead> package;  // the package as it was read; null unless checked
  std::vector<ItemCheck> items;                // one per row, in the package's order

  int checked() const;  // every item but those not checked
  int price_changes() const;
  int stock_changes() const;
  int title_changes() const;
  int taken_down() const;
  int unchanged() const;
  int failed() const;
  int not_checked() const;
  // "已检查 300 个宝贝：价格变动 40，库存变动 52，已下架 5，无变化 203，无法检查 0", then
  // "，标题变动 N" when titles changed and "，未检查 N" after a stop.
  std::string SummaryLine() const;
  // One line per changed, taken-down or failed item: "第N个宝贝 <title>：" + what changed, or
  // "无法检查：" + why.
  std::vector<std::string> ItemLines() const;
  bool AnyFailure() const { return failed() > 0 || not_checked() > 0; }
};

struct CheckStart {
  enum class Kind {
    kStarted,  // the end callback will be called once with the outcome
    kRefused,  // nothing started: another job holds the package's lock, or there are no settings
    // A check is still running (also from inside the job's own callbacks, where the job that
    // calls back has not ended yet): nothing started, nothing changed.
    kBusy,
  };
  Kind kind = Kind::kRefused;
  std::string message;  // for kRefused and kBusy, for the user
};

class CheckJob {
 public:
  static constexpr int kWorkers = 5;

  // Uses the environment's settings, log, credentials, services, clock and fetch seam; its list
  // and output paths are not used.
  explicit CheckJob(CopyJobEnvironment environment);
  // A running job is stopped and its threads joined.
  ~CheckJob();
  CheckJob(const CheckJob&) = delete;
  CheckJob& operator=(const CheckJob&) = delete;

  // Takes the package's lock and returns kStarted at once; the job's own thread then reads the
  // package, starts the workers and ends with one outcome (kRefused or kEmpty when the read
  // gives nothing to check). kRefused, nothing started, when another job holds the lock; kBusy
  // while a check runs, inside the job's own callbacks included.
  CheckStart Start(const std::string& package_path);
  // Stops without waiting: requests in flight abort, items not yet taken stay unchecked. Safe
  // from any thread and from inside the callbacks (after the end it changes nothing).
  void RequestStop();
  // True from a started Start until the end callback has returned, so it is still true inside
  // the end callback (the job that calls back has not ended; a Start there gives kBusy).
  bool running() const;
  // Blocks until the job has ended and its end callback has returned; returns at once when
  // called from one of the job's own threads (inside a callback), which the end waits for.
  void WaitUntilIdle();

  int TotalCount() const { return total_.load(); }
  int DoneCount() const { return done_.load(); }

  // Called once when a started job ends, after the package's lock was released, on the job's
  // own thread; set it before Start. LastOutcome already holds the outcome inside it.
  void set_on_end(std::function<void(const CheckOutcome&)> callback);
  std::optional<CheckOutcome> LastOutcome() const;

 private:
  // The job's own thread: reads the package, runs the workers, ends the job.
  void RunJob(const std::string& package_path, std::optional<PackageLock> lock);
  // Reads the package and checks its rows with the workers; the outcome without the end.
  CheckOutcome ReadAndCheck(const std::string& package_path);
  void RunWorker();
  void CheckItem(int item, int* credential);
  void JoinRunner();
  void Log(const std::string& text) const;

  const CopyJobEnvironment environment_;
  std::function<void(const CheckOutcome&)> on_end_;
  // Written by the job's thread before it starts the workers, read by them.
  std::shared_ptr<const PackageRead> package_;
  CancelToken cancel_;
  std::atomic<bool> stopping_{false};
  std::atomic<int> total_{0};
  std::atomic<int> next_{0};
  std::atomic<int> done_{0};

  Mutex results_mutex_;
  std::vector<ItemCheck> results_ GUARDED_BY(results_mutex_);

  mutable Mutex control_mutex_;
  CondVar idle_;
  bool running_ GUARDED_BY(control_mutex_) = false;
  std::optional<CheckOutcome> last_ GUARDED_BY(control_mutex_);
  std::thread runner_;  // the job's own thread; used by the owner's thread only
};

}  // namespace corvane
