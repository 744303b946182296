#pragma once

// The item list text file of "导出列表" and "导入列表": one item per line, the fields name, item
// number, price and address joined by "||", GBK on disk. Plain functions, safe from any thread;
// the caller moves the rows into or out of the ItemList.

#include <filesystem>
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
// would split the row in two. No rows give an empty text.
std::string FormatListFile(const std::vector<ItemRow>& rows);

// The rows of the file at the path; nullopt when it cannot be read.
std::optional<std::vector<ItemRow>> ReadListFile(const std::filesystem::path& path);

// Writes the rows to the path, replacing the file atomically (readers see the old or the new
// list, never a part). False, with *error (when given) set to the reason, when the file cannot be
// written; an existing file is then unchanged.
bool WriteListFile(const std::filesystem::path& path, const std::vector<ItemRow>& rows,
                   std::string* error = nullptr);

}  // namespace corvane
