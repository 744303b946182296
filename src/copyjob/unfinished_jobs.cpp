#include "copyjob/unfinished_jobs.h"

#include <algorithm>
#include <map>
#include <set>
#include <system_error>
#include <utility>

#include "base/utf8_path.h"
#include "collect/list_file.h"
#include "copyjob/job_journal.h"
#include "copyjob/package_lock.h"
#include "copyjob/unfinished_job_paths.h"

namespace corvane {
namespace {

constexpr std::string_view kJournalSuffix = ".journal";

// The recorded entries without one entry per finished row (matched by item number, the first
// open entry with that number first).
std::vector<ItemRow> Remaining(const JournalContents& contents) {
  std::map<std::string, int> finished;
  for (const JournalRecord& record : contents.records) ++finished[record.item_id];
  std::vector<ItemRow> remaining;
  for (const ItemRow& row : contents.entries) {
    auto found = finished.find(row[kIdColumn]);
    if (found != finished.end() && found->second > 0) {
      --found->second;
      continue;
    }
    remaining.push_back(row);
  }
  return remaining;
}

// The row as it reads back from a list file (a kept list holds rows in that form: line breaks in
// cells become spaces, outer blanks are dropped, text GBK cannot hold becomes "?"), so that an
// entry restored from a kept list and the same entry from the journal compare equal.
ItemRow AsListFileRow(const ItemRow& row) {
  const std::vector<ItemRow> rows = ParseListFile(FormatListFile({row}));
  return rows.size() == 1 ? rows[0] : row;
}

}  // namespace

std::optional<UnfinishedJob> ReadUnfinishedJob(const std::string& package_path) {
  std::error_code ec;
  const std::string journal_path = JobJournal::PathFor(package_path);
  if (package_path.empty() || !std::filesystem::is_regular_file(PathFromUtf8(journal_path), ec)) {
    return std::nullopt;
  }
  // A job running right now holds the lock: its journal is in use, not left behind.
  if (PackageLock::IsHeld(package_path)) return std::nullopt;
  UnfinishedJob job;
  job.package_path = package_path;
  job.journal_path = journal_path;
  std::string error;
  std::optional<JournalContents> contents = JobJournal::Read(journal_path, &error);
  if (!contents) {
    job.problem = "任务记录无法继续：" + journal_path + "：" + error;
    return job;
  }
  job.finished_count = static_cast<int>(contents->records.size());
  job.entries_recorded = contents->entries_recorded;
  if (job.entries_recorded) job.remaining = Remaining(*contents);
  job.entries = std::move(contents->entries);
  return job;
}

std::vector<UnfinishedJob> FindUnfinishedJobs(const std::filesystem::path& folder) {
  std::vector<UnfinishedJob> jobs;
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    const std::string name = PathToUtf8(it->path().filename());
    if (name.size() <= kJournalSuffix.size() || !name.ends_with(kJournalSuffix)) continue;
    std::error_code type_error;
    if (!it->is_regular_file(type_error)) continue;
    const std::string journal = PathToUtf8(it->path());
    std::optional<UnfinishedJob> job =
        ReadUnfinishedJob(journal.substr(0, journal.size() - kJournalSuffix.size()));
    if (job) jobs.push_back(std::move(*job));
  }
  std::sort(jobs.begin(), jobs.end(), [](const UnfinishedJob& a, const UnfinishedJob& b) {
    return a.package_path < b.package_path;
  });
  return jobs;
}

std::vector<UnfinishedJob> FindUnfinishedJobs(const std::filesystem::path& folder,
                                              UnfinishedJobPaths* remembered,
                                              std::vector<std::string>* problems) {
  std::vector<UnfinishedJob> jobs = FindUnfinishedJobs(folder);
  const auto same = [](const std::string& path) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(PathFromUtf8(path), ec);
    return (ec ? PathFromUtf8(path) : absolute).lexically_normal();
  };
  std::set<std::filesystem::path> offered;
  for (const UnfinishedJob& job : jobs) offered.insert(same(job.package_path));
  const std::string file = PathToUtf8(remembered->file());
  const UnfinishedJobPaths::Contents contents = remembered->Read();
  for (const std::string& problem : contents.problems) {
    problems->push_back("未完成任务列表中有无法使用的内容（已忽略）：" + file + "：" + problem);
  }
  for (const std::string& path : contents.paths) {
    std::error_code ec;
    if (!std::filesystem::exists(PathFromUtf8(JobJournal::PathFor(path)), ec)) {
      // The job ended or its journal was removed by hand: nothing is left to continue.
      std::string error;
      if (!remembered->Forget(path, &error)) {
        problems->push_back("未完成任务列表无法保存：" + file + "：" + error);
      }
      continue;
    }
    if (!offered.insert(same(path)).second) continue;
    if (std::optional<UnfinishedJob> job = ReadUnfinishedJob(path)) jobs.push_back(std::move(*job));
  }
  std::sort(jobs.begin(), jobs.end(), [](const UnfinishedJob& a, const UnfinishedJob& b) {
    return a.package_path < b.package_path;
  });
  return jobs;
}

int RestoreJobEntries(const UnfinishedJob& job, ItemList* list) {
  std::map<ItemRow, int> present;
  for (const ItemRow& row : list->Rows()) ++present[AsListFileRow(row)];
  int appended = 0;
  for (const ItemRow& row : job.entries) {
    auto found = present.find(AsListFileRow(row));
    if (found != present.end() && found->second > 0) {
      --found->second;
      continue;
    }
    list->Append(row);
    ++appended;
  }
  return appended;
}

}  // namespace corvane
