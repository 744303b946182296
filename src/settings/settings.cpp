#include "settings/settings.h"

namespace corvane {

SettingsPage SettingsStore::page() const {
  std::scoped_lock lock(mutex_);
  return page_;
}

void SettingsStore::set_page(SettingsPage page) {
  std::scoped_lock lock(mutex_);
  page_ = std::move(page);
}

Settings SettingsStore::record() const {
  std::scoped_lock lock(mutex_);
  return record_;
}

void SettingsStore::set_record(Settings record) {
  std::scoped_lock lock(mutex_);
  record_ = record;
}

}  // namespace corvane
