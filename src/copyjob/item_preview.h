#pragma once

// What the seller's rules make of one item before a whole shop is copied: the first entry of the
// list is fetched once, like a copy job's worker fetches it (the same credentials in turn, the
// same answer checks), and run through the same field rules, so the settings page can show its
// title and price before and after them. No picture is fetched and nothing is written. Blocking;
// call it off the window thread. Safe from any thread.

#include <string>

#include "copyjob/copy_job_environment.h"
#include "net/cancel_token.h"

namespace corvane {

struct ItemPreview {
  std::string error;  // empty when the item was read; otherwise why not, for the seller
  std::string item_id;
  // As the platform gives them, and as the package would hold them.
  std::string title_before, price_before;
  std::string title_after, price_after;
  int title_bytes = 0;           // the title's GBK bytes before any cut
  bool title_shortened = false;  // cut to the listing's limit
  bool price_not_a_number = false;

  bool ok() const { return error.empty(); }
};

// The preview of the environment's first list entry with its settings page as it is now.
ItemPreview PreviewFirstItem(const CopyJobEnvironment& environment,
                             const CancelToken* cancel = nullptr);

}  // namespace corvane
