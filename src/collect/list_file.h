#pragma once

// The item list text file of "导出列表" and "导入列表", `corvane-cli list` and `copy --list` and
// the kept list: one item per line, the fields name, item number, price and address joined by
// "||", GBK on disk (UTF-8 is read too). Plain functions, safe from any thread; the caller moves
// the rows into or out of the ItemList.

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "collect/item_list.h"

namespace corvane {

// The rows of a list file's bytes, as the format defines them (a list read for a job goes through
// ReadListForJob, which names the lines it cannot use). Lines end at "\r\n" or "\n". A line is
// split at "||": empty fields between separators count, one trailing empty field after the last
// separator is dropped, and an empty line has no fields. Only lines with exactly four fields give
// a row (name, item number, price, address); every other line is skipped without notice.
std::vector<ItemRow> ParseListFile(std::string_view gbk_bytes);

// The file bytes (GBK) for the rows: name||item number||price||address per row, rows joined by
// "\r\n" with no line break after the last, and the whole text stripped of leading and trailing
// blanks (spaces, tabs, line breaks). A line break inside a cell is written as a space, since it
// would split the row in two, and a "|" as the full-width "｜", since it would shift the fields. A
// row whose address is empty or blank ends in "||||" (an empty address field, then the trailing
// empty field that reading drops), so that it reads back as the same four fields. No rows give an
// empty text.
std::string FormatListFile(const std::vector<ItemRow>& rows);

// Writes the rows to the path, replacing the file atomically (readers see the old or the new
// list, never a part). False, with *error (when given) set to the reason, when the file cannot be
// written; an existing file is then unchanged.
bool WriteListFile(const std::filesystem::path& path, const std::vector<ItemRow>& rows,
                   std::string* error = nullptr);

// How many list entries one copy job takes (CopyJob::kMaxItems): a longer list is copied in
// several jobs.
inline constexpr size_t kJobEntryLimit = 1000;

// Limits of ReadListForJob, so that no input (a device that never ends, a huge file, a file
// without line breaks, a line break on every other byte) can exhaust memory.
struct ListReadLimits {
  // Reading stops after this many good entries: one more than a copy job takes
  // (CopyJob::kMaxItems), so that the job refuses a list that is too long instead of copying a
  // part of it.
  size_t max_entries = kJobEntryLimit + 1;
  // Past max_entries, read on and count the usable entries left out (ListRead::entries_left_out)
  // instead of stopping, so that a front end that takes one job's worth can say how many more
  // the file holds.
  bool count_left_out = false;
  size_t max_line_bytes = 64 * 1024;               // a longer line is reported and skipped
  uint64_t max_total_bytes = 16ULL * 1024 * 1024;  // reading stops after this many bytes
  // How many unusable lines are kept with their reasons; the others are only counted. A front
  // end that names the first few keeps no more than those.
  size_t max_named_problems = std::numeric_limits<size_t>::max();

  // One job's worth of entries (kJobEntryLimit), the rest counted: what "导入列表" loads.
  static ListReadLimits OneJob() {
    ListReadLimits limits;
    limits.max_entries = kJobEntryLimit;
    limits.count_left_out = true;
    return limits;
  }
};

// A line of a list file that gives no entry, and why. A few numbers, no text, so that a file
// with a bad line on every other byte costs little memory; Reason() words it.
struct ListLineProblem {
  enum class Kind : uint8_t {
    kTooLong,       // longer than the line limit (detail: the limit in bytes)
    kNotUtf8,       // in a file marked UTF-8 by a byte-order mark, a line that is not
    kNotGbkOrUtf8,  // neither valid GBK nor valid UTF-8
    kFieldCount,    // not four fields (detail: how many)
    kEmptyItemNumber,
  };
  uint64_t line = 0;  // 1-based
  Kind kind = Kind::kFieldCount;
  uint64_t detail = 0;

  // The reason as every front end shows it, e.g. "宝贝ID为空".
  std::string Reason() const;
  bool operator==(const ListLineProblem&) const = default;
};

// Where a list is read from: a file, or an input already open (the command line's "-").
struct ListSource {
  std::filesystem::path path;      // read when there is no stream; empty: nothing to read
  std::istream* stream = nullptr;  // read instead of the path when given
  // Refuse anything but a regular file (a pipe, a device, a folder) before opening it: the
  // window reads on a pool thread that such an input could hold for ever. The command line
  // reads what it is given (a pipe, /dev/stdin), within the limits.
  bool regular_file_only = false;
};

// What reading a list came to, as one value: the entries, the unusable lines and why the list
// could not be read in full. Each front end words it (the window's notices, the command line's
// error lines and exit statuses, the kept list's log line); the rules are all here.
struct ListRead {
  enum class Failure {
    kNone,
    kMissing,         // nothing at the path (a list not made yet, for a front end that adds)
    kNotRegularFile,  // refused by ListSource::regular_file_only
    kUnreadable,      // the file could not be opened
    kTooLarge,        // stopped after max_total_bytes; the entries before it are kept
    kReadError,       // the input failed while it was read; the entries before it are kept
  };
  Failure failure = Failure::kNone;
  std::vector<ItemRow> rows;              // the usable entries, in file order
  std::vector<ListLineProblem> problems;  // the first max_named_problems unusable lines, in order
  uint64_t bad_lines = 0;                 // every unusable line
  bool stopped_at_max_entries = false;    // the entries after max_entries were not read
  // With ListReadLimits::count_left_out: the usable entries after max_entries, not kept.
  uint64_t entries_left_out = 0;
  uint64_t lines_read = 0;
  ListReadLimits limits;  // those the list was read with (a message names the byte limit)
};

// Reads a list file for a job, checking every line: the one reader of the list files a seller
// hands Corvane or the last run kept ("导入列表", `corvane-cli copy --list`, `list --append`, the
// kept list). The text is GBK, or UTF-8 when it starts with a byte-order mark or a line is valid
// UTF-8 that is not plausible GBK (a character of three or more bytes, or bytes GBK cannot hold).
// Blank lines are skipped. A line that is neither valid GBK nor UTF-8, does not split into
// exactly four fields (as in ParseListFile), has an empty item number or is longer than the limit
// gives no entry and is counted (and named, within max_named_problems). The input is read in
// bounded chunks, so memory stays within the limits whatever it holds. Safe from any thread; a
// stream is read on the calling thread.
ListRead ReadListForJob(const ListSource& source, const ListReadLimits& limits = {});

}  // namespace corvane
