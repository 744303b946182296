#include "collect/list_commands.h"

#include <unistd.h>
#include <xlsxwriter.h>

#include <atomic>
#include <optional>
#include <system_error>
#include <vector>

#include "base/encoding.h"
#include "collect/item_list.h"
#include "collect/list_file.h"

namespace corvane {
namespace {

using Status = ListCommandOutcome::Status;

// A spreadsheet cell holds at most this many characters; longer texts are cut (at a character
// boundary) rather than failing the whole sheet.
constexpr size_t kMaxCellBytes = 32767;

ListCommandOutcome Failed(std::string message) { return {Status::kFailed, std::move(message), {}}; }

std::string CellText(std::string_view text) {
  if (text.size() <= kMaxCellBytes) return std::string(text);
  size_t cut = kMaxCellBytes;
  while (cut > 0 && !IsUtf8CharBoundary(text, cut)) --cut;
  return std::string(text.substr(0, cut));
}

// Writes the sheet to `path`; false with *error set on failure.
bool WriteWorkbookFile(const std::vector<ItemRow>& rows, const std::string& path,
                       std::string* error) {
  lxw_workbook* workbook = workbook_new(path.c_str());
  if (workbook == nullptr) {
    *error = "cannot create the workbook";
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
    *error = lxw_strerror(failure);
    return false;
  }
  return true;
}

}  // namespace

void ClearList(ItemList& list) { list.Clear(); }

ListCommandOutcome ExportList(const ItemList& list, const std::filesystem::path& path) {
  const std::vector<ItemRow> rows = list.Rows();
  if (rows.empty()) return {Status::kNothingToDo, {}, {}};
  std::string error;
  if (!WriteListFile(path, rows, &error)) {
    return Failed("宝贝列表导出失败：" + path.string() + "：" + error);
  }
  return {Status::kDone, "宝贝列表已经成功导出！", {}};
}

ListCommandOutcome ImportList(ItemList& list, const std::filesystem::path& path) {
  const std::optional<std::vector<ItemRow>> rows = ReadListFile(path);
  if (!rows) return Failed("无法读取宝贝列表文件：" + path.string());
  list.Clear();
  for (const ItemRow& row : *rows) list.Append(row);
  return {Status::kDone, "已经成功导入宝贝列表！", "温馨提示："};
}

ListCommandOutcome WriteListWorkbook(const ItemList& list, const std::filesystem::path& path) {
  // The sheet is written beside the target under a name of its own, then renamed over it, so
  // that a failure never leaves a half-written file where the spreadsheet program looks.
  static std::atomic<int> serial{0};
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  const std::string temporary =
      (folder / ("." + path.filename().string() + "." + std::to_string(getpid()) + "." +
                 std::to_string(serial.fetch_add(1)) + ".tmp"))
          .string();
  std::string error;
  if (!WriteWorkbookFile(list.Rows(), temporary, &error)) {
    unlink(temporary.c_str());
    return Failed("表格文件写入失败：" + path.string() + "：" + error);
  }
  std::error_code ec;
  std::filesystem::rename(temporary, path, ec);
  if (ec) {
    unlink(temporary.c_str());
    return Failed("表格文件写入失败：" + path.string() + "：" + ec.message());
  }
  return {Status::kDone, {}, {}};
}

}  // namespace corvane
