#include "collect/list_commands.h"

#include <xlsxwriter.h>

#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "base/encoding.h"
#include "base/files.h"
#include "base/temporary_file.h"
#include "base/utf8_path.h"
#include "collect/item_list.h"
#include "collect/list_file.h"

namespace corvane {
namespace {

using Status = ListCommandOutcome::Status;

// A spreadsheet cell holds at most this many characters; longer texts are cut (at a character
// boundary) rather than failing the whole sheet.
constexpr size_t kMaxCellBytes = 32767;

ListCommandOutcome Failed(std::string message) { return {Status::kFailed, std::move(message)}; }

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

// Writes the sheet to `path`; false with *error set on failure.
bool WriteWorkbookFile(const std::vector<ItemRow>& rows, const std::string& path,
                       std::string* error) {
  lxw_workbook* workbook = workbook_new(path.c_str());
  if (workbook == nullptr) {
    *error = "无法创建表格文件";
    return false;
  }
  lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
  lxw_format* text = workbook_add_format(workbook);
  format_set_num_format(text, "@");
  lxw_error failure = LXW_NO_ERROR;
  const auto write = [&](lxw_row_t row, lxw_col_t column, std::string_view value) {
    const lxw_error result =
        worksheet_write_string(sheet, row, column, CellText(value).c_str(), text);
    if (failure == LXW_NO_ERROR) failure = result;
  };
  write(0, 0, "宝贝名称");
  write(0, 1, "宝贝价格");
  write(0, 2, "宝贝地址");
  for (size_t i = 0; i < rows.size(); ++i) {
    const auto row = static_cast<lxw_row_t>(i + 1);
    write(row, 0, rows[i][kNameColumn]);
    write(row, 1, rows[i][kPriceColumn]);
    write(row, 2, rows[i][kAddressColumn]);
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

void ClearList(ItemList& list) { list.Clear(); }

ListCommandOutcome ExportList(const ItemList& list, const std::filesystem::path& path) {
  const std::vector<ItemRow> rows = list.Rows();
  if (rows.empty()) return {Status::kNothingToDo, {}};
  std::string error;
  if (!WriteListFile(path, rows, &error)) {
    return Failed("宝贝列表导出失败：" + PathToUtf8(path) + "：" + error);
  }
  return {Status::kDone, "宝贝列表已经成功导出！"};
}

ListCommandOutcome WriteListWorkbook(const ItemList& list, const std::filesystem::path& path) {
  // The sheet is written into a temporary file beside the target, then renamed over it, so that
  // a failure never leaves a half-written file where the spreadsheet program looks. The library
  // opens the file by a name of its own form (PathForCLibraries), so the temporary file, made
  // here first, is the file it writes.
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  const auto failed = [&](const std::string& reason) {
    return Failed("表格文件写入失败：" + PathToUtf8(path) + "：" + reason);
  };
  TemporaryFile file;
  std::string error;
  if (!file.Create(PathToUtf8(folder), &error)) return failed(error);
  const std::optional<std::string> name = PathForCLibraries(file.path());
  if (!name) return failed("文件夹名无法交给表格库");
  if (!WriteWorkbookFile(list.Rows(), *name, &error)) return failed(error);
  if (!file.CommitAs(PathToUtf8(path), &error)) return failed(error);
  return {Status::kDone, {}};
}

}  // namespace corvane
