#include "copyjob/resume_plan.h"

#include <algorithm>
#include <map>

namespace corvane {
namespace {

// The recorded entry of a kept row that no list entry stands for: the journal's entry with its
// item number when it has one, else a row with the item number alone.
ItemRow RecordedEntry(const JournalContents& contents, const std::string& item_id) {
  for (const ItemRow& row : contents.entries) {
    if (row[kIdColumn] == item_id) return row;
  }
  ItemRow row;
  row[kIdColumn] = item_id;
  return row;
}

}  // namespace

ResumePlan PlanResume(const std::optional<JournalContents>& journal, int layout,
                      const std::vector<std::pair<EntryId, ItemRow>>& entries,
                      const PictureFileExists& picture_exists) {
  ResumePlan plan;
  if (!journal) {
    plan.log_line = "  没有未完成的任务记录，从头开始";
    return plan;
  }
  if (journal->layout != layout) {
    plan.refusal = "任务记录是按 " + std::to_string(journal->layout) + ".X 格式写的，当前设置为 " +
                   std::to_string(layout) + ".X 格式，无法继续";
    return plan;
  }
  // Each journal row takes one list entry with its item number; the others are copied.
  std::map<std::string, std::vector<EntryId>> open_entries;
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    if (!it->second[kIdColumn].empty()) open_entries[it->second[kIdColumn]].push_back(it->first);
  }
  for (const JournalRecord& record : journal->records) {
    // A row whose pictures are gone would point at nothing: its item is copied again.
    if (!std::all_of(record.pictures.begin(), record.pictures.end(), picture_exists)) {
      ++plan.dropped;
      continue;
    }
    auto found = open_entries.find(record.item_id);
    if (found != open_entries.end() && !found->second.empty()) {
      plan.skipped.push_back(found->second.back());
      found->second.pop_back();
    } else {
      plan.unmatched.push_back(RecordedEntry(*journal, record.item_id));
    }
    plan.kept.push_back(record);
  }
  const size_t left = entries.size() - plan.skipped.size();
  plan.log_line = "  继续未完成的任务：保留 " + std::to_string(plan.kept.size()) +
                  " 个已完成的宝贝，还需复制 " + std::to_string(left) + " 个宝贝";
  if (plan.dropped > 0) {
    plan.log_line += "（" + std::to_string(plan.dropped) + " 个宝贝的图片已不在，重新复制）";
  }
  if (journal->damaged_tail) plan.log_line += "（记录末尾不完整的部分已丢弃）";
  return plan;
}

}  // namespace corvane
