#pragma once

// The data package's CSV file in the two import layouts of 淘宝助理 (4.x and 5.x): the header
// lines, the row a copy-job worker builds for each finished item, and WritePackage, which writes
// the whole file when the job ends. Plain functions without state, safe from any thread.
//
// Rows are collected in placeholder form: every double quote the layout puts around a field is
// written as kQuotePlaceholder, and WritePackage turns every placeholder into a double quote.
// Row building keeps any text's own characters from shifting the columns: a placeholder inside a
// quoted field's text is doubled like a quote, and a field the layout leaves unquoted is quoted
// when it holds a comma, a double quote, a placeholder or a line break.

#include <string>
#include <string_view>

#include "base/activity_log.h"
#include "base/clock.h"
#include "package/item_record.h"

namespace corvane {

// `QuotePlaceholder`: stands for a double quote in collected rows.
inline constexpr std::string_view kQuotePlaceholder = "|*|";

// The 4.x header line when layout is 4 (46 column names, a space before the line end), otherwise
// the three 5.x header lines. Every line ends with "\r\n".
std::string PackageHeader(int layout);

// The record's row for layout 4 or 5 in placeholder form, ending with "\r\n"; "" for any other
// layout. The quoted fields of the record must already carry their own double quotes doubled
// (ItemRecord); num_iid has its double quotes doubled here. The 4.x link column is "http://" +
// mall_host + "/item.htm?id=" + num_iid + "&".
std::string BuildPackageRow(const ItemRecord& record, int layout, std::string_view mall_host);

// Every placeholder, scanning left to right, replaced by a double quote.
std::string ReplaceQuotePlaceholders(std::string_view text);

// Writes PackageHeader(layout) followed by the rows, with every placeholder turned into a double
// quote, as GBK bytes replacing the whole file at output_path atomically. Logs the time stamp +
// " 文件写成功！" + output_path on success. On failure the file is unchanged, the time stamp + "
// 文件写失败！" + the reason is logged, the reason goes to *error (when given) and the result is
// false.
bool WritePackage(const std::string& output_path, int layout, std::string_view package_rows,
                  ActivityLog& log, const Clock& clock, std::string* error = nullptr);

}  // namespace corvane
