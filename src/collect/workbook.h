#pragma once

// A sheet of text cells written as a real .xlsx through libxlsxwriter: the item list's export
// and the check's report. Stateless; safe from any thread.

#include <filesystem>
#include <string>
#include <vector>

namespace corvane {

struct WorkbookCell {
  std::string text;     // UTF-8; a text past a cell's limit is cut at a character boundary
  bool marked = false;  // drawn bold on yellow, for a value that changed
};

// Writes the rows (the first is the header) as text cells into one sheet (`sheet_name`, or the
// library's default name when empty) of the workbook at `path`. The workbook is written into a
// temporary file beside `path`, then renamed over it, so a failure never leaves a half-written
// file where the spreadsheet program looks. False with *error, in Chinese, on failure.
bool WriteWorkbook(const std::filesystem::path& path, const std::string& sheet_name,
                   const std::vector<std::vector<WorkbookCell>>& rows, std::string* error);

}  // namespace corvane
