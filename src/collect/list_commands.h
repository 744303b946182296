#pragma once

// The list panel's commands as core operations over the ItemList and the list file: "清空",
// "导出列表" and the spreadsheet of "用EXCEL打开宝贝列表" ("导入列表" reads through
// ReadListForJob, collect/list_file.h). The front end asks for the file (a dialog, a command-line
// argument) and shows the outcome's message; the rules live here. Safe from any thread, like the
// ItemList.

#include <filesystem>
#include <string>

namespace corvane {

class ItemList;

struct ListCommandOutcome {
  enum class Status {
    kDone,
    kNothingToDo,  // an empty list was not exported: no file, no message
    kFailed,       // the file could not be written
  };
  Status status = Status::kDone;
  std::string message;  // what to show the user (empty for kNothingToDo)
};

// The file name of the spreadsheet "用EXCEL打开宝贝列表" writes into the program's home folder.
inline constexpr char kWorkbookFileName[] = "temp.xlsx";

// Deletes every row.
void ClearList(ItemList& list);

// Writes the rows to the list file (replaced atomically). An empty list writes nothing
// (kNothingToDo); success says "宝贝列表已经成功导出！"; a failure says why.
ListCommandOutcome ExportList(const ItemList& list, const std::filesystem::path& path);

// Writes the rows as a spreadsheet (.xlsx, replaced atomically): the headers "宝贝名称",
// "宝贝价格", "宝贝地址" in row 1, then one row per entry with its name, price and address; every
// cell is stored as text with the number format "@", so item numbers and prices never turn into
// numbers. The front end then opens the file with the desktop's default program.
ListCommandOutcome WriteListWorkbook(const ItemList& list, const std::filesystem::path& path);

}  // namespace corvane
