#pragma once

// ListingScraper is the loop of one listing thread: it claims the next page of the current
// listing, fetches it, reads its items with the first matching page template and appends them to
// the item list, until every page has been claimed. The ItemCollector runs five of them at once
// (threads 1 to 5); each runs on its own thread, never on a window's.

#include <optional>
#include <string>

#include "collect/address_mode.h"

namespace corvane {

struct CollectEnvironment;
class ListingJob;
struct ListingTarget;

// The address of listing page `page` for the mode and the listing; nullopt when the mode is
// neither shop nor category, or the category kind is unknown (the mode was changed while the
// threads ran), and nothing is fetched.
std::optional<std::string> ListingPageAddress(AddressMode mode, const ListingTarget& target,
                                              int page);

// Runs the thread's loop until no unclaimed page remains. Every page gets its reading line and
// its success line, also when it could not be fetched or matched no template (each of which
// says so in a line of its own); the thread that finds every page claimed after its page logs the
// completion line.
void ListingScraper(int thread_number, ListingJob& job, const CollectEnvironment& environment);

}  // namespace corvane
