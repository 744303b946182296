#include "base/activity_log.h"

#include <algorithm>

namespace corvane {

void ActivityLog::Append(std::string line) {
  std::scoped_lock lock(mutex_);
  for (const auto& [id, subscriber] : subscribers_) subscriber(line);
  lines_.push_back(std::move(line));
}

int ActivityLog::Subscribe(Subscriber subscriber) {
  std::scoped_lock lock(mutex_);
  subscribers_.emplace_back(next_id_, std::move(subscriber));
  return next_id_++;
}

void ActivityLog::Unsubscribe(int id) {
  std::scoped_lock lock(mutex_);
  std::erase_if(subscribers_, [id](const auto& entry) { return entry.first == id; });
}

std::vector<std::string> ActivityLog::Lines() const {
  std::scoped_lock lock(mutex_);
  return lines_;
}

}  // namespace corvane
