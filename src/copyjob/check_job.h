#pragma once

// CheckJob keeps a copied shop current: it reads a package Corvane wrote (ReadPackage), fetches
// every item's detail answer again with the copy job's five workers, credentials and retries (no
// pictures), runs it through the same field rules with the settings as they are now and
// compares the row a copy would write today with the package's (CompareItem). How it ended is one
// value, CheckOutcome, delivered once to the end callback; the front ends word it and write the
// report and the updated package from it (check_output.h).
//
// A package that another job is writing (its PackageLock held) is refused, and the job holds the
// lock itself until it has ended, so no copy job replaces the package while it is compared. A
// package with rows that cannot be read is refused with each row named.
//
// The front end owns the job and calls it from one thread; RequestStop aborts the requests in
// flight through the cancel token and the workers end at their next item. Callbacks run with no
// lock of the job held, on the thread of the last worker.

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
  enum class Ending { kFinished, kStopped };
  Ending ending = Ending::kFinished;
  std::string package_path;
  std::shared_ptr<const PackageRead> package;  // the package as it was read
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
  enum class Kind { kStarted, kRefused, kNothingToDo };
  Kind kind = Kind::kNothingToDo;
  std::string message;                       // for kRefused, for the user
  std::vector<PackageLineProblem> problems;  // rows that cannot be read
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

  // Reads the package and starts the workers. kRefused, nothing started, when the package's
  // lock is held by another job, it cannot be read, it is no package, a row cannot be read, or
  // there are no credentials; kNothingToDo for a package without rows or while a job runs.
  CheckStart Start(const std::string& package_path);
  // Stops without waiting: requests in flight abort, items not yet taken stay unchecked.
  void RequestStop();
  bool running() const;
  void WaitUntilIdle();

  int TotalCount() const { return total_.load(); }
  int DoneCount() const { return done_.load(); }

  // Called once when a started job ends; set it before Start.
  void set_on_end(std::function<void(const CheckOutcome&)> callback);
  std::optional<CheckOutcome> LastOutcome() const;

 private:
  void RunWorker();
  void CheckItem(int item, int* credential);
  void JoinWorkers();
  void Log(const std::string& text) const;

  const CopyJobEnvironment environment_;
  std::function<void(const CheckOutcome&)> on_end_;
  std::shared_ptr<const PackageRead> package_;
  std::string package_path_;
  std::optional<PackageLock> lock_;
  CancelToken cancel_;
  std::atomic<bool> stopping_{false};
  std::atomic<int> total_{0};
  std::atomic<int> next_{0};
  std::atomic<int> done_{0};
  std::atomic<int> finished_workers_{0};

  Mutex results_mutex_;
  std::vector<ItemCheck> results_ GUARDED_BY(results_mutex_);

  mutable Mutex control_mutex_;
  CondVar idle_;
  bool running_ GUARDED_BY(control_mutex_) = false;
  std::optional<CheckOutcome> last_ GUARDED_BY(control_mutex_);
  std::vector<std::thread> workers_;  // used by the owner's thread only
};

}  // namespace corvane
