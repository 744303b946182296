#pragma once

// Finding the copy jobs that did not finish (the program was killed, the power failed) from the
// journals they left beside their packages, and putting their entries back into the list so that
// a resume (CopyJob::Start with StartOptions::resume) continues them. Plain functions: they read
// files and may take a while on a large journal, so a window calls them off its thread. Safe
// from any thread.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "collect/item_list.h"

namespace corvane {

struct UnfinishedJob {
  std::string package_path;  // the package the journal stands for ("NAME.csv")
  std::string journal_path;  // "NAME.csv.journal"
  int finished_count = 0;    // rows the journal holds whole
  // The job's entries that have no row in the journal yet, as list rows, in the job's order.
  // Empty when the journal records no entries (see entries_recorded).
  std::vector<ItemRow> remaining;
  // False for a journal written before entries were recorded: only its finished rows are known,
  // and the list the job was started from must be in the list for a resume.
  bool entries_recorded = false;
  // Every entry of the job (finished ones included), as recorded; empty when not recorded.
  std::vector<ItemRow> entries;
  // Set when the journal cannot be continued (unreadable, not a journal): the reason, to show.
  // The other fields are then empty.
  std::string problem;
};

// The unfinished job whose journal lies beside the package at the path; nullopt when there is
// no journal. A journal whose job is running right now (another program holds the package's
// lock) is not unfinished: nullopt as well.
std::optional<UnfinishedJob> ReadUnfinishedJob(const std::string& package_path);

// Every unfinished job whose journal lies in the folder (not in its sub-folders), sorted by
// package path. A folder that cannot be read gives none.
std::vector<UnfinishedJob> FindUnfinishedJobs(const std::filesystem::path& folder);

class UnfinishedJobPaths;

// What start-up offers: the unfinished jobs of the folder and those the remembered paths name
// wherever they are, each once (paths compared as absolute, normalized paths), sorted by
// package path. A remembered package whose journal is gone is forgotten; one whose job runs right
// now stays remembered and is not offered. The file's unusable lines and a failed write of it are
// added to *problems, one line each (with the file's path) for the caller to log.
std::vector<UnfinishedJob> FindUnfinishedJobs(const std::filesystem::path& folder,
                                              UnfinishedJobPaths* remembered,
                                              std::vector<std::string>* problems);

// Makes the list hold every entry of the job, so that a resume finds the entry of each finished
// row and copies the others: appends each recorded entry that the list does not already hold
// (compared by all four cells as a list file keeps them, counting repeats). Returns how many rows
// were appended. A job without recorded entries appends nothing.
int RestoreJobEntries(const UnfinishedJob& job, ItemList* list);

}  // namespace corvane
