#include "startup/session.h"

#include <utility>

#include "settings/settings_file.h"
#include "startup/list_keeper.h"
#include "startup/startup.h"

namespace corvane {

Session::Session(Startup& startup, const Clock& clock, SessionOptions options)
    : startup_(startup),
      clock_(clock),
      unfinished_paths_(OptionsFilePath(startup.home()).parent_path() /
                        UnfinishedJobPaths::kFileName) {
  CollectEnvironment collect;
  collect.list = &list_;
  collect.log = &log_;
  collect.mode = &mode_;
  collect.item_host = startup.services().item_host;
  collect.mall_host = startup.services().mall_host;
  collect.fetch = std::move(options.fetch);
  collect.clock = &clock_;
  collector_ = std::make_unique<ItemCollector>(std::move(collect));
}

Session::~Session() {
  // The collector's threads append to the list: they end before the last write of the list.
  collector_.reset();
  keeper_.reset();
}

int Session::KeepList() {
  // A second restore would append the kept rows again, so a repeated call does nothing and reports
  // 0.
  if (keeper_) return 0;
  keeper_ =
      std::make_unique<ListKeeper>(&list_, ListKeeper::PathFor(startup_.home()), &log_, &clock_);
  return keeper_->RestoreAndKeep();
}

void Session::set_credentials(CredentialList credentials) {
  MutexLock lock(&mutex_);
  credentials_ = std::move(credentials);
}

CredentialList Session::credentials() const {
  MutexLock lock(&mutex_);
  return credentials_;
}

CopyJobEnvironment Session::JobEnvironment(const OutputPaths& output) {
  CopyJobEnvironment environment(clock_);
  environment.list = &list_;
  environment.settings = &startup_.settings();
  environment.log = &log_;
  environment.credentials = credentials();
  environment.services = startup_.services();
  environment.output = output;
  environment.unfinished_paths = &unfinished_paths_;
  return environment;
}

}  // namespace corvane
