#pragma once

// How a resumed copy job continues the journal a killed job left beside its package, decided as
// one value from the journal's contents and the list's entries: which finished rows are kept,
// which list entries they stand for (those are not copied again), which recorded entries of kept
// rows no list entry stands for (they go into the new journal, so that it still names every
// entry of the package), and the log line that says what was decided. A pure rule: it reads no
// file (whether a picture file is still there is asked of the caller's predicate), logs nothing
// and changes no list; CopyJob::Start applies the plan. Safe from any thread.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "collect/item_list.h"
#include "copyjob/job_journal.h"

namespace corvane {

struct ResumePlan {
  // Why the journal cannot be continued, for the start's refusal; empty when it can. Nothing
  // else is set when it is not.
  std::string refusal;
  // The journal's rows that stay in the package, in the journal's order.
  std::vector<JournalRecord> kept;
  // The list entries the kept rows stand for, one per kept row where the list has an entry with
  // its item number (taken in list order), in the order of the kept rows; they are not copied
  // again.
  std::vector<EntryId> skipped;
  // The recorded entries of kept rows that no list entry stands for (the journal's entry with
  // the row's item number, else a row with the item number alone).
  std::vector<ItemRow> unmatched;
  // Rows left out because a picture file they refer to is gone: their items are copied again.
  int dropped = 0;
  // The log line, after its time stamp and without the line end.
  std::string log_line;
};

// Whether the picture file at the path is still there; must not be empty.
using PictureFileExists = std::function<bool(const std::string& path)>;

// The plan for a job of the layout over the list's entries (identity and row, in list order,
// also those without an item number) and the journal beside the package (nullopt when there is
// none: the job starts from the beginning and says so). A journal written for another layout is
// refused: its rows would not fit the package. Each journal row whose picture files all exist is
// kept and takes one list entry with its item number out of the job.
ResumePlan PlanResume(const std::optional<JournalContents>& journal, int layout,
                      const std::vector<std::pair<EntryId, ItemRow>>& entries,
                      const PictureFileExists& picture_exists);

}  // namespace corvane
