#include "base/activity_log.h"

#include <algorithm>
#include <utility>

namespace corvane {

void ActivityLog::Append(std::string line) {
  MutexLock lock(&mutex_);
  lines_.push_back(line);
  pending_.push_back(std::move(line));
  // The thread already delivering takes this line too, after the ones before it.
  if (delivering_) return;
  delivering_ = true;
  while (!pending_.empty()) {
    const std::string next = std::move(pending_.front());
    pending_.pop_front();
    const std::shared_ptr<const SubscriberList> subscribers = subscribers_;
    lock.Unlock();
    for (const auto& [id, subscriber] : *subscribers) subscriber(next);
    lock.Lock();
  }
  delivering_ = false;
}

int ActivityLog::Subscribe(Subscriber subscriber) {
  MutexLock lock(&mutex_);
  auto list = std::make_shared<SubscriberList>(*subscribers_);
  list->emplace_back(next_id_, std::move(subscriber));
  subscribers_ = std::move(list);
  return next_id_++;
}

void ActivityLog::Unsubscribe(int id) {
  MutexLock lock(&mutex_);
  auto list = std::make_shared<SubscriberList>(*subscribers_);
  std::erase_if(*list, [id](const auto& entry) { return entry.first == id; });
  subscribers_ = std::move(list);
}

std::vector<std::string> ActivityLog::Lines() const {
  MutexLock lock(&mutex_);
  return lines_;
}

}  // namespace corvane
