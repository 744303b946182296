#pragma once

// What a seller takes away from a check (CheckOutcome): a report to open in a spreadsheet
// program, and the package written again with today's prices, stock and SKUs. Plain functions
// of the outcome; safe from any thread (they block on the disk). Each logs what it wrote, or
// why it could not, in the activity log.

#include <string>
#include <vector>

#include "base/activity_log.h"
#include "base/clock.h"
#include "copyjob/check_job.h"

namespace corvane {

// The kind of change as the report and the window word it: "价格变动、库存变动、SKU变动、标题变动"
// (those that apply), "已下架", "无法检查", "无变化" or "未检查".
std::string ChangeKinds(const ItemCheck& item);

// Writes one row per item (序号, 数字ID, 宝贝名称, 变动, 原价格, 新价格, 原库存, 新库存, SKU变动,
// 新标题, 说明) with the old and the new values side by side. A path ending in ".xlsx" (any
// letter case) gets a workbook whose changed cells are filled; any other a GBK CSV whose changed
// cells start with "*". Written whole or not at all; false with *error on failure. Logs
// " 报告已写入：PATH" or " 报告写入失败：PATH：reason".
bool WriteCheckReport(const CheckOutcome& outcome, const std::string& path, ActivityLog& log,
                      const Clock& clock, std::string* error);

struct PackageUpdateRequest {
  std::string out_path;
  bool replace = false;       // an existing file at out_path may be replaced
  bool only_changed = false;  // write only the rows that changed or were taken down
};

struct PackageUpdateResult {
  bool written = false;
  std::string error;                          // why not, for the user
  int rows = 0;                               // rows written
  int updated = 0;                            // rows with new prices, stock or SKUs
  int warehoused = 0;                         // rows put in the warehouse (taken down)
  bool pictures_shared = false;               // the new package's picture folder is the old one
  int pictures_linked = 0;                    // picture files linked or copied into the new folder
  std::vector<std::string> picture_failures;  // "file：reason", one per picture not there

  // Written with every picture its rows name: anything less is a failure the front ends show.
  bool ok() const { return written && picture_failures.empty(); }
};

// Writes the package again at out_path: the header and every row as they were, except that a
// changed row gets today's 宝贝价格, 宝贝数量 and 销售属性组合 (only those that changed) and a row
// taken down gets "1" under 放入仓库. The pictures the rows name go into the new package's picture
// folder (linked, else copied) unless it is the old one, so the package imports on its own. The
// file is written atomically under the new package's lock. Refused, nothing written, when
// out_path is the package read or any existing file and replace was not given, when its lock
// is held, or when the check was stopped (a package from a part of the items would lose the
// rest's changes). Logs " 更新数据包已写入：PATH（N 行…）" or the error, and one line per picture
// failure (" 图片无法放入更新数据包：file：reason").
PackageUpdateResult WriteUpdatedPackage(const CheckOutcome& outcome,
                                        const PackageUpdateRequest& request, ActivityLog& log,
                                        const Clock& clock);

}  // namespace corvane
