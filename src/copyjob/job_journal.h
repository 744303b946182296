#pragma once

// JobJournal keeps a copy job's finished rows on disk while the job runs, so that a job killed
// half-way (power loss, kill -9, a crash) can be resumed without copying its finished items again.
// The journal lives beside the package ("NAME.csv.journal"). It opens with every entry of the job
// (name, item number, price, address; no list identity), so that the entries still to copy
// survive a crash even when the list is lost; then every finished row is appended and flushed to
// disk at once, with the item number and the picture files the row refers to. The package itself
// is still written whole at the end, and a written package removes the journal. Journals written
// before entries were recorded (version 1) are still read: they give no entries.
//
// Records are framed with their lengths and a checksum: a record cut short by a kill is dropped
// on reading, together with anything after it, and every record before it is kept.
// Append may be called from any thread; the other methods from one thread at a time.

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "base/mutex.h"
#include "collect/item_list.h"

namespace corvane {

// One finished item as the journal holds it.
struct JournalRecord {
  std::string item_id;                // the list entry's ID column
  std::string row;                    // the package row in placeholder form, "\r\n" at the end
  std::vector<std::string> pictures;  // absolute paths of the picture files the row refers to

  bool operator==(const JournalRecord&) const = default;
};

// What a journal on disk holds.
struct JournalContents {
  int layout = 0;  // the package layout the rows were built for (4 or 5)
  // The job's entries as they were when it started (identity-free list rows), finished ones
  // included; entries_recorded is false for a journal that holds none (version 1).
  bool entries_recorded = false;
  std::vector<ItemRow> entries;
  std::vector<JournalRecord> records;
  bool damaged_tail = false;  // bytes after the last whole record were dropped
};

class JobJournal {
 public:
  JobJournal() = default;
  ~JobJournal();
  JobJournal(const JobJournal&) = delete;
  JobJournal& operator=(const JobJournal&) = delete;

  // "NAME.csv.journal" for the package "NAME.csv".
  static std::string PathFor(const std::string& output_path);

  // Reads the journal at the path. nullopt when there is none or it is not a journal (*error
  // says which, when given); a journal whose tail was cut short gives its whole records.
  static std::optional<JournalContents> Read(const std::string& path, std::string* error = nullptr);

  // Starts a new journal at the path for rows of the layout, replacing any old one: the job's
  // entries, then the given records (the rows a resumed job keeps), all on disk before it
  // returns. False with *error on failure; the journal is then closed and Append fails, while
  // Remove still removes whatever lies at the path (an old journal that could not be replaced
  // must not outlive the package it would offer to resume).
  bool Open(const std::string& path, int layout, const std::vector<ItemRow>& entries,
            const std::vector<JournalRecord>& keep, std::string* error);

  // Appends one record and flushes it to disk. False with *error when the write failed; the
  // journal stays open, so a later record may still be written.
  bool Append(const JournalRecord& record, std::string* error);

  // Closes the journal and deletes its file (the package it stood for has been written).
  // False with *error when the file could not be removed (another program holding it for
  // longer than base's files wait, say); a later call tries again.
  bool Remove(std::string* error);

  // Closes the file and keeps it (the job stopped without a package, or the package failed).
  void Close();

  bool is_open() const;

 private:
  mutable Mutex mutex_;
  std::FILE* file_ GUARDED_BY(mutex_) = nullptr;
  std::string path_ GUARDED_BY(mutex_);
};

}  // namespace corvane
