#pragma once

// The item list text file of "导出列表" and "导入列表": one item per line, the fields name, item
// number, price and address joined by "||", GBK on disk. Plain functions, safe from any thread;
// the caller moves the rows into or out of the ItemList.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "collect/item_list.h"

namespace corvane {

// The rows of a list file's bytes. Lines end at "\r\n" or "\n". A line is split at "||": empty
// fields between separators count, one trailing empty field after the last separator is dropped,
// and an empty line has no fields. Only lines with exactly four fields give a row (name, item
// number, price, address); every other line is skipped without notice.
std::vector<ItemRow> ParseListFile(std::string_view gbk_bytes);

// The file bytes (GBK) for the rows: name||item number||price||address per row, rows joined by
// "\r\n" with no line break after the last, and the whole text stripped of leading and trailing
// blanks (spaces, tabs, line breaks). A line break inside a cell is written as a space, since it
// would split the row in two, and a "|" as the full-width "｜", since it would shift the fields. A
// row whose address is empty or blank ends in "||||" (an empty address field, then the trailing
// empty field that reading drops), so that it reads back as the same four fields. No rows give an
// empty text.
std::string FormatListFile(const std::vector<ItemRow>& rows);

// The rows of the file at the path; nullopt when it cannot be read.
std::optional<std::vector<ItemRow>> ReadListFile(const std::filesystem::path& path);

// Writes the rows to the path, replacing the file atomically (readers see the old or the new
// list, never a part). False, with *error (when given) set to the reason, when the file cannot be
// written; an existing file is then unchanged.
bool WriteListFile(const std::filesystem::path& path, const std::vector<ItemRow>& rows,
                   std::string* error = nullptr);

// Limits of ReadCheckedListFile, so that no input (a device that never ends, a huge file, a file
// without line breaks) can exhaust memory.
struct ListReadLimits {
  size_t max_entries = 1001;                       // reading stops after this many good entries
  size_t max_line_bytes = 64 * 1024;               // a longer line is reported and skipped
  uint64_t max_total_bytes = 16ULL * 1024 * 1024;  // reading stops after this many bytes
};

// A line of a list file that gives no entry, and why.
struct ListLineProblem {
  uint64_t line = 0;  // 1-based
  std::string reason;
};

struct CheckedListFile {
  enum class End {
    kComplete,        // the whole input was read
    kTooManyEntries,  // stopped after max_entries good entries
    kTooLarge,        // stopped after max_total_bytes
    kReadError,       // the input failed
  };
  std::vector<ItemRow> rows;
  uint64_t bad_lines = 0;  // lines reported as problems
  End end = End::kComplete;
  uint64_t lines_read = 0;
};

// Reads a list file from a stream in bounded chunks, for a front end that must tell the user
// about every line it cannot use. The text is GBK, or UTF-8 when it starts with a byte-order mark
// or a line is valid UTF-8 that is not plausible GBK (a character of three or more bytes, or
// bytes GBK cannot hold). Blank lines are skipped. A line that is neither valid GBK nor UTF-8,
// does not split into exactly four fields (as in ParseListFile), has an empty item number or is
// longer than the limit is reported through `on_problem` (called on this thread, in line order)
// and gives no entry. Memory stays within the limits whatever the input.
CheckedListFile ReadCheckedListFile(std::istream& in, const ListReadLimits& limits,
                                    const std::function<void(const ListLineProblem&)>& on_problem);

}  // namespace corvane
