#pragma once

// Session is one run's working set, the same for the window and `corvane-cli`: the item list,
// the activity log, the address mode, the collector that fills the list, and (for the window)
// the keeper that saves the list after every change. It builds the environment of every copy
// job from the Startup's settings and services, so both front ends wire a job alike. main() of
// each program owns it, after its Startup and before any CopyJob (a job reports to the list and
// the log, so it must end first). Its accessors are safe from any thread; the objects it hands
// out state their own thread rules.

#include <filesystem>
#include <memory>

#include "api/credentials.h"
#include "base/activity_log.h"
#include "base/mutex.h"
#include "collect/address_mode.h"
#include "collect/item_collector.h"
#include "collect/item_list.h"
#include "collect/output_path.h"
#include "collect/page_text.h"
#include "copyjob/copy_job_environment.h"
#include "copyjob/unfinished_job_paths.h"

namespace corvane {

class Clock;
class ListKeeper;
class Startup;

struct SessionOptions {
  // How the collector reads pages (tests and the demo may replace it).
  PageFetcher fetch = FetchPage;
};

class Session {
 public:
  // The startup must be open and must outlive the session; so must the clock.
  Session(Startup& startup, const Clock& clock, SessionOptions options = {});
  // The collector's threads end first, then the kept list is written a last time.
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  ItemList& list() { return list_; }
  ActivityLog& log() { return log_; }
  AddressModeSource& mode() { return mode_; }
  ItemCollector& collector() { return *collector_; }
  const Clock& clock() const { return clock_; }

  // Restores the list kept by the last run (ListKeeper::PathFor the home folder) and keeps the
  // list from now on; returns the number of rows restored. For the window: call it once, after
  // the views that show the list and the log subscribed, so they see the restored rows and the
  // log line. The CLI, whose list comes from a file, does not keep it.
  int KeepList();

  // The credential list every job uses; the window sets it once loaded (off its thread).
  void set_credentials(CredentialList credentials);
  CredentialList credentials() const;

  // Where this home remembers its unfinished jobs (UnfinishedJobPaths::kFileName beside
  // options.ini); every job of the session adds and forgets its package there.
  UnfinishedJobPaths& unfinished_paths() { return unfinished_paths_; }

  // A copy job's environment for the output paths: this session's list, log and clock, the
  // startup's settings store and services, the credentials, the remembered unfinished jobs.
  CopyJobEnvironment JobEnvironment(const OutputPaths& output);

 private:
  Startup& startup_;
  const Clock& clock_;
  ItemList list_;
  ActivityLog log_;
  AddressModeSource mode_;
  UnfinishedJobPaths unfinished_paths_;
  mutable Mutex mutex_;
  CredentialList credentials_ GUARDED_BY(mutex_);
  // Declared after the list and the log they report to, so they end before them.
  std::unique_ptr<ListKeeper> keeper_;
  std::unique_ptr<ItemCollector> collector_;
};

}  // namespace corvane
