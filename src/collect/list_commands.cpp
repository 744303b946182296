#include "collect/list_commands.h"

#include <string>
#include <utility>
#include <vector>

#include "base/utf8_path.h"
#include "collect/item_list.h"
#include "collect/list_file.h"
#include "collect/workbook.h"

namespace corvane {
namespace {

using Status = ListCommandOutcome::Status;

ListCommandOutcome Failed(std::string message) { return {Status::kFailed, std::move(message)}; }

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
  std::vector<std::vector<WorkbookCell>> cells = {{{"宝贝名称"}, {"宝贝价格"}, {"宝贝地址"}}};
  for (const ItemRow& row : list.Rows()) {
    cells.push_back({{row[kNameColumn]}, {row[kPriceColumn]}, {row[kAddressColumn]}});
  }
  std::string error;
  if (!WriteWorkbook(path, {}, cells, &error)) {
    return Failed("表格文件写入失败：" + PathToUtf8(path) + "：" + error);
  }
  return {Status::kDone, {}};
}

}  // namespace corvane
