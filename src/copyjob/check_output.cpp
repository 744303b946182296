#include "copyjob/check_output.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>
#include <set>
#include <system_error>

#include "base/ascii_text.h"
#include "base/encoding.h"
#include "base/file_error.h"
#include "base/files.h"
#include "base/utf8_path.h"
#include "collect/output_path.h"
#include "collect/workbook.h"
#include "copyjob/package_lock.h"
#include "text/time_text.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using State = ItemCheck::State;

constexpr int kReportColumns = 11;

// A cell of the report: its text, marked when the value changed.
using ReportRow = std::array<WorkbookCell, kReportColumns>;

std::vector<ReportRow> ReportRows(const CheckOutcome& outcome) {
  std::vector<ReportRow> rows;
  const PackageColumns columns = ColumnsOf(outcome.package ? outcome.package->layout : 0);
  for (const ItemCheck& item : outcome.items) {
    const PackageRow* row = outcome.package && item.index >= 1 &&
                                    static_cast<size_t>(item.index) <= outcome.package->rows.size()
                                ? &outcome.package->rows[item.index - 1]
                                : nullptr;
    const std::string old_price = row ? row->Field(columns.price) : "";
    const std::string old_num = row ? row->Field(columns.num) : "";
    const ItemChanges& c = item.changes;
    const bool changed = item.state == State::kChanged;
    ReportRow r;
    r[0].text = std::to_string(item.index);
    r[1].text = item.item_id;
    r[2].text = item.title;
    r[3] = {ChangeKinds(item), item.state != State::kUnchanged};
    r[4].text = old_price;
    r[5] = {changed                           ? c.price_after
            : item.state == State::kUnchanged ? old_price
                                              : "",
            changed && c.price_changed};
    r[6].text = old_num;
    r[7] = {changed                           ? c.num_after
            : item.state == State::kUnchanged ? old_num
                                              : "",
            changed && c.num_changed};
    const std::string skus = changed ? DescribeSkuChanges(c) : std::string();
    r[8] = {skus, !skus.empty()};
    r[9] = {changed && c.title_changed ? c.title_after : "", changed && c.title_changed};
    r[10].text = item.state == State::kFailed ? item.failure : "";
    rows.push_back(std::move(r));
  }
  return rows;
}

constexpr std::array<const char*, kReportColumns> kReportHeader = {
    "序号",   "数字ID", "宝贝名称", "变动",   "原价格", "新价格",
    "原库存", "新库存", "SKU变动",  "新标题", "说明"};

std::string CsvField(const std::string& text) {
  std::string field = "\"";
  for (const char c : text) {
    field.push_back(c);
    if (c == '"') field.push_back('"');
  }
  return field + "\"";
}

std::string ReportCsv(const std::vector<ReportRow>& rows) {
  std::string text;
  for (int c = 0; c < kReportColumns; ++c) text += (c ? "," : "") + CsvField(kReportHeader[c]);
  text += "\r\n";
  for (const ReportRow& row : rows) {
    for (int c = 0; c < kReportColumns; ++c) {
      text += (c ? "," : "") + CsvField((row[c].marked ? "*" : "") + row[c].text);
    }
    text += "\r\n";
  }
  return Utf8ToGbk(FitToGbk(text, GbkFit::kSpace));
}

// The picture files a row's 新图片 column names ("NAME:…|;" each).
void AddPictureNames(std::string_view list, std::set<std::string>* names) {
  size_t start = 0;
  while (start < list.size()) {
    size_t end = list.find("|;", start);
    if (end == std::string_view::npos) end = list.size();
    const std::string_view entry = list.substr(start, end - start);
    const std::string_view name = entry.substr(0, entry.find(':'));
    if (!name.empty() && name.find_first_of("/\\") == std::string_view::npos && name != "." &&
        name != "..") {
      names->insert(std::string(name) + ".tbi");
    }
    start = end + 2;
  }
}

}  // namespace

std::string ChangeKinds(const ItemCheck& item) {
  switch (item.state) {
    case State::kUnchanged:
      return "无变化";
    case State::kTakenDown:
      return "已下架";
    case State::kFailed:
      return "无法检查";
    case State::kNotChecked:
      return "未检查";
    case State::kChanged:
      break;
  }
  std::vector<std::string> kinds;
  if (item.changes.price_change()) kinds.emplace_back("价格变动");
  if (item.changes.stock_change()) kinds.emplace_back("库存变动");
  if (item.changes.sku_change()) kinds.emplace_back("SKU变动");
  if (item.changes.title_changed) kinds.emplace_back("标题变动");
  std::string text;
  for (const std::string& kind : kinds) text += (text.empty() ? "" : "、") + kind;
  return text;
}

namespace {

bool WriteReport(const CheckOutcome& outcome, const std::string& path, std::string* error) {
  const std::vector<ReportRow> rows = ReportRows(outcome);
  if (!AsciiLowerCopy(path).ends_with(".xlsx")) {
    return ReplaceFileAtomically(PathFromUtf8(path), ReportCsv(rows), error);
  }
  std::vector<std::vector<WorkbookCell>> cells;
  cells.emplace_back();
  for (const char* title : kReportHeader) cells.back().push_back({title});
  for (const ReportRow& row : rows) cells.emplace_back(row.begin(), row.end());
  return WriteWorkbook(PathFromUtf8(path), "检查结果", cells, error);
}

PackageUpdateResult WriteUpdate(const CheckOutcome& outcome, const PackageUpdateRequest& request) {
  PackageUpdateResult result;
  if (!outcome.package || outcome.ending != CheckOutcome::Ending::kFinished) {
    result.error = "检查没有完成，未生成更新数据包";
    return result;
  }
  std::string message;
  const std::optional<OutputPaths> out = ChangeOutputFile(request.out_path, &message);
  const std::optional<OutputPaths> in = ChangeOutputFile(outcome.package_path, &message);
  if (!out || !in) {
    result.error = message;
    return result;
  }
  std::error_code ec;
  if (!request.replace && SamePath(PathFromUtf8(out->OutputPath), PathFromUtf8(in->OutputPath))) {
    result.error = "不会覆盖检查的数据包：" + out->OutputPath + "（要覆盖它请加 --replace）";
    return result;
  }
  if (!request.replace && fs::exists(PathFromUtf8(out->OutputPath), ec)) {
    result.error = "文件已存在：" + out->OutputPath + "（要覆盖它请加 --replace）";
    return result;
  }
  std::string lock_error;
  const bool same_package = SamePath(PathFromUtf8(out->OutputPath), PathFromUtf8(in->OutputPath));
  // The package read is no longer locked by the check; either way the one written is locked.
  std::optional<PackageLock> lock = PackageLock::TryLock(out->OutputPath, &lock_error);
  if (!lock) {
    result.error = lock_error;
    return result;
  }

  const PackageRead& package = *outcome.package;
  const PackageColumns columns = ColumnsOf(package.layout);
  std::string bytes = package.header;
  std::set<std::string> pictures;
  for (const ItemCheck& item : outcome.items) {
    if (item.index < 1 || static_cast<size_t>(item.index) > package.rows.size()) continue;
    const PackageRow& row = package.rows[item.index - 1];
    const bool changed = item.state == State::kChanged;
    const bool gone = item.state == State::kTakenDown;
    if (request.only_changed && !changed && !gone) continue;
    const ItemChanges& c = item.changes;
    const bool new_skus = changed && c.sku_change();
    for (int column = 0; column < columns.count; ++column) {
      if (column > 0) bytes.push_back(',');
      const bool take_new =
          changed && static_cast<size_t>(column) < item.new_fields.size() &&
          ((column == columns.price && c.price_changed) ||
           (column == columns.num && c.num_changed) || (column == columns.sku_props && new_skus));
      if (take_new) {
        bytes += item.new_fields[column];
      } else if (gone && column == columns.warehouse) {
        bytes += "1";
      } else {
        bytes += row.RawField(column);
      }
    }
    bytes += "\r\n";
    ++result.rows;
    if (changed && (c.price_changed || c.num_changed || new_skus)) ++result.updated;
    if (gone) ++result.warehoused;
    AddPictureNames(row.Field(columns.pictures), &pictures);
  }

  const std::string old_folder = in->PictureFolder();
  const std::string new_folder = out->PictureFolder();
  result.pictures_shared =
      same_package || SamePath(PathFromUtf8(old_folder), PathFromUtf8(new_folder));
  if (!result.pictures_shared && !pictures.empty()) {
    std::string error;
    if (!MakeFolder(PathFromUtf8(new_folder), &error)) {
      result.error = "图片文件夹创建失败：" + new_folder + "：" + error;
      return result;
    }
    for (const std::string& name : pictures) {
      const fs::path from = PathFromUtf8(old_folder) / PathFromUtf8(name);
      const fs::path to = PathFromUtf8(new_folder) / PathFromUtf8(name);
      if (fs::exists(to, ec)) {
        ++result.pictures_linked;
        continue;
      }
      fs::create_hard_link(from, to, ec);
      if (ec) {
        ec.clear();
        fs::copy_file(from, to, ec);
      }
      if (ec) {
        result.picture_failures.push_back(PathToUtf8(from) + "：" + ErrorCodeReason(ec));
      } else {
        ++result.pictures_linked;
      }
    }
  }
  std::string error;
  if (!ReplaceFileAtomically(PathFromUtf8(out->OutputPath), bytes, &error)) {
    result.error = "更新数据包写入失败：" + out->OutputPath + "：" + error;
    return result;
  }
  result.written = true;
  return result;
}

// One activity line; a reason with line breaks stays on it.
void LogLine(ActivityLog& log, const Clock& clock, std::string text) {
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  log.Append(LogTimeStamp(clock) + " " + text + "\r\n");
}

}  // namespace

bool WriteCheckReport(const CheckOutcome& outcome, const std::string& path, ActivityLog& log,
                      const Clock& clock, std::string* error) {
  std::string reason;
  const bool written = WriteReport(outcome, path, &reason);
  LogLine(log, clock, written ? "报告已写入：" + path : "报告写入失败：" + path + "：" + reason);
  if (error != nullptr) *error = std::move(reason);
  return written;
}

PackageUpdateResult WriteUpdatedPackage(const CheckOutcome& outcome,
                                        const PackageUpdateRequest& request, ActivityLog& log,
                                        const Clock& clock) {
  PackageUpdateResult result = WriteUpdate(outcome, request);
  for (const std::string& failure : result.picture_failures) {
    LogLine(log, clock, "图片无法放入更新数据包：" + failure);
  }
  if (result.written) {
    LogLine(log, clock,
            "更新数据包已写入：" + request.out_path + "（" + std::to_string(result.rows) +
                " 行，更新 " + std::to_string(result.updated) + " 行，放入仓库 " +
                std::to_string(result.warehoused) + " 行）");
  } else {
    LogLine(log, clock, result.error);
  }
  return result;
}

}  // namespace corvane
