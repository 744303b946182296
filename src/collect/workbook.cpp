#include "collect/workbook.h"

#include <xlsxwriter.h>

#include <optional>
#include <string_view>

#include "base/encoding.h"
#include "base/files.h"
#include "base/temporary_file.h"
#include "base/utf8_path.h"

namespace corvane {
namespace {

// A spreadsheet cell holds at most this many characters; longer texts are cut (at a character
// boundary) rather than failing the whole sheet.
constexpr size_t kMaxCellBytes = 32767;

std::string CellText(std::string_view text) {
  if (text.size() <= kMaxCellBytes) return std::string(text);
  size_t cut = kMaxCellBytes;
  while (cut > 0 && !IsUtf8CharBoundary(text, cut)) --cut;
  return std::string(text.substr(0, cut));
}

// Why libxlsxwriter failed, in the seller's words (its own texts are English).
std::string WorkbookFailure(lxw_error failure) {
  switch (failure) {
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
      return "内存不足";
    case LXW_ERROR_CREATING_XLSX_FILE:
      return "无法创建表格文件";
    case LXW_ERROR_CREATING_TMPFILE:
      return "无法创建临时文件";
    default:
      return "表格文件写入失败（错误 " + std::to_string(static_cast<int>(failure)) + "）";
  }
}

// Writes the workbook at `name`, a path in the form the library opens.
bool WriteSheets(const std::string& name, const std::string& sheet_name,
                 const std::vector<std::vector<WorkbookCell>>& rows, std::string* error) {
  lxw_workbook* workbook = workbook_new(name.c_str());
  if (workbook == nullptr) {
    *error = "无法创建表格文件";
    return false;
  }
  lxw_worksheet* sheet =
      workbook_add_worksheet(workbook, sheet_name.empty() ? nullptr : sheet_name.c_str());
  lxw_format* text = workbook_add_format(workbook);
  format_set_num_format(text, "@");
  // The marked look only where a cell needs it, so a plain sheet holds one format.
  lxw_format* marked = nullptr;
  for (const std::vector<WorkbookCell>& row : rows) {
    for (const WorkbookCell& cell : row) {
      if (cell.marked && marked == nullptr) {
        marked = workbook_add_format(workbook);
        format_set_num_format(marked, "@");
        format_set_bg_color(marked, LXW_COLOR_YELLOW);
        format_set_bold(marked);
      }
    }
  }
  lxw_error failure = LXW_NO_ERROR;
  for (size_t r = 0; r < rows.size(); ++r) {
    for (size_t c = 0; c < rows[r].size(); ++c) {
      const WorkbookCell& cell = rows[r][c];
      const lxw_error result =
          worksheet_write_string(sheet, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c),
                                 CellText(cell.text).c_str(), cell.marked ? marked : text);
      if (failure == LXW_NO_ERROR) failure = result;
    }
  }
  const lxw_error closed = workbook_close(workbook);
  if (failure == LXW_NO_ERROR) failure = closed;
  if (failure != LXW_NO_ERROR) {
    *error = WorkbookFailure(failure);
    return false;
  }
  return true;
}

}  // namespace

bool WriteWorkbook(const std::filesystem::path& path, const std::string& sheet_name,
                   const std::vector<std::vector<WorkbookCell>>& rows, std::string* error) {
  // The library opens the file by a name of its own form (PathForCLibraries), so the temporary
  // file, made here first, is the file it writes.
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  TemporaryFile file;
  if (!file.Create(PathToUtf8(folder), error)) return false;
  const std::optional<std::string> name = PathForCLibraries(file.path());
  if (!name) {
    *error = "文件夹名无法交给表格库";
    return false;
  }
  if (!WriteSheets(*name, sheet_name, rows, error)) return false;
  return file.CommitAs(PathToUtf8(path), error);
}

}  // namespace corvane
