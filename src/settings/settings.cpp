#include "settings/settings.h"

#include <algorithm>

namespace corvane {

SettingsPage SettingsStore::page() const {
  MutexLock lock(&mutex_);
  return page_;
}

void SettingsStore::set_page(SettingsPage page) {
  MutexLock lock(&mutex_);
  page_ = std::move(page);
}

Settings SettingsStore::record() const {
  MutexLock lock(&mutex_);
  return record_;
}

void SettingsStore::set_record(Settings record) {
  MutexLock lock(&mutex_);
  record_ = record;
}

TransferSettings SettingsStore::transfer() const {
  MutexLock lock(&mutex_);
  return transfer_;
}

void SettingsStore::set_transfer(TransferSettings transfer) {
  transfer.picture_concurrency =
      std::clamp(transfer.picture_concurrency, 1, TransferSettings::kMaxPictureConcurrency);
  transfer.host_connections =
      std::clamp(transfer.host_connections, 1, TransferSettings::kMaxHostConnections);
  MutexLock lock(&mutex_);
  transfer_ = transfer;
}

}  // namespace corvane
