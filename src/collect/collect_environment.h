#pragma once

// What collection works with: the list it fills, the log it reports to, where the current address
// mode is read, the item-page hosts and the page fetcher. A plain record the front end fills; the
// objects it points to must outlive the ItemCollector that uses it.

#include <string>
#include <string_view>

#include "collect/page_text.h"

namespace corvane {

class ActivityLog;
class AddressModeSource;
class Clock;
class ItemList;

struct CollectEnvironment {
  ItemList* list = nullptr;
  ActivityLog* log = nullptr;
  // Read by the listing threads at every page; the window changes it with its tabs.
  const AddressModeSource* mode = nullptr;
  std::string item_host;  // host[:port] of the marketplace's item pages
  std::string mall_host;  // host[:port] of the mall's item pages
  PageFetcher fetch = FetchPage;
  const Clock* clock = nullptr;  // nullptr = the system clock
};

// Appends one activity line: the log time stamp of the environment's clock, then the text.
void LogLine(const CollectEnvironment& environment, std::string_view text);

}  // namespace corvane
