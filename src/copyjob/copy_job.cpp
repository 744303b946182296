#include "copyjob/copy_job.h"

#include <filesystem>
#include <set>
#include <system_error>
#include <utility>

#include "base/files.h"
#include "base/utf8_path.h"
#include "collect/list_file.h"
#include "copyjob/resume_plan.h"
#include "copyjob/unfinished_job_paths.h"
#include "package/package_format.h"
#include "text/time_text.h"

namespace corvane {

// A list read for a job (ReadListForJob) stops one entry past what a job takes, so that Start
// refuses a list that is too long instead of copying a part of it.
static_assert(ListReadLimits{}.max_entries == CopyJob::kMaxItems + 1);

namespace {

constexpr const char* kCheckFileNameMessage = "请检查保存的文件名是否正确！";
constexpr const char* kTooManyItemsMessage =
    "每次采集数量不超过1000个，如超过，请按帮助拆分为几次分别采集！";

// What the calling thread is doing for a job: inside its Start, one of its workers (or the helper
// that finishes a worker's Stop), or delivering its end callbacks. Such a thread must never wait
// for the job to become idle: it is part of what the job waits for.
enum class Role { kNone, kStarting, kWorker, kStopHelper, kEnding };

struct ThreadRole {
  const CopyJob* job = nullptr;
  Role role = Role::kNone;
};

thread_local ThreadRole current_role;

Role RoleFor(const CopyJob* job) {
  return current_role.job == job ? current_role.role : Role::kNone;
}

// Sets the calling thread's role for a scope and restores the previous one.
class ScopedRole {
 public:
  ScopedRole(const CopyJob* job, Role role) : saved_(current_role) { current_role = {job, role}; }
  ~ScopedRole() { current_role = saved_; }
  ScopedRole(const ScopedRole&) = delete;
  ScopedRole& operator=(const ScopedRole&) = delete;

 private:
  ThreadRole saved_;
};

// Whether a kept row's picture file is still there (a resumed job keeps only rows whose files
// all are).
bool PictureFileIsThere(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(PathFromUtf8(path), ec);
}

}  // namespace

CopyJob::CopyJob(CopyJobEnvironment environment)
    : environment_(std::move(environment)), clock_(*environment_.clock) {}

CopyJob::~CopyJob() {
  Stop(StopAnswer::kNo);
  JoinThreads();
}

std::string CopyJob::JournalPath() const {
  return JobJournal::PathFor(environment_.output.OutputPath);
}

bool CopyJob::HasJournal(const std::string& output_path) {
  std::error_code ec;
  return !output_path.empty() &&
         std::filesystem::is_regular_file(PathFromUtf8(JobJournal::PathFor(output_path)), ec);
}

StartOutcome CopyJob::Start(StartOptions options) {
  if (environment_.list == nullptr || environment_.settings == nullptr ||
      environment_.log == nullptr || RoleFor(this) != Role::kNone) {
    return {};
  }
  {
    MutexLock lock(&control_mutex_);
    if (state_ != State::kIdle) return {};
    state_ = State::kStarting;
    pending_stop_.reset();
  }
  // The threads of the last job have ended or are returning from their callbacks.
  JoinThreads();
  ScopedRole role(this, Role::kStarting);
  StartOutcome outcome = StartClaimed(options);
  if (outcome.kind != StartOutcome::Kind::kStarted) {
    AbandonStart();
    return outcome;
  }
  // A stop asked for by a list or log subscriber while the job was being set up.
  std::optional<StopAnswer> pending;
  {
    MutexLock lock(&control_mutex_);
    pending = pending_stop_;
    pending_stop_.reset();
  }
  if (pending) {
    ScopedRole outside(nullptr, Role::kNone);
    Stop(*pending);
  }
  return outcome;
}

StartOutcome CopyJob::StartClaimed(const StartOptions& options) {
  ItemList& list = *environment_.list;
  const int count = list.RowCount();
  if (count == 0) return {};
  if (environment_.output.OutputPath.empty()) {
    return {StartOutcome::Kind::kRefused, kCheckFileNameMessage};
  }
  if (count > kMaxItems) return {StartOutcome::Kind::kRefused, kTooManyItemsMessage};
  // A ticked box with no usable number would make every price 0 or empty every quantity.
  if (std::vector<UnusableNumber> unusable = UnusableNumbers(environment_.settings->page());
      !unusable.empty()) {
    StartOutcome refused{StartOutcome::Kind::kUnusableSettings, UnusableNumbersMessage(unusable)};
    refused.unusable_numbers = std::move(unusable);
    return refused;
  }
  // One job per package: held from here until the job has ended (a refusal drops it).
  const std::string& package_path = environment_.output.OutputPath;
  std::string lock_error;
  std::optional<PackageLock> package_lock = PackageLock::TryLock(package_path, &lock_error);
  if (!package_lock) return {StartOutcome::Kind::kRefused, lock_error};
  // Checked under the lock: no other job can write the package meanwhile.
  std::error_code exists_error;
  if (!options.replace_existing &&
      std::filesystem::exists(PathFromUtf8(package_path), exists_error)) {
    return {StartOutcome::Kind::kPackageExists, "", package_path};
  }

  const int layout = environment_.settings->record().PackageLayout;
  const std::vector<std::pair<EntryId, ItemRow>> entry_rows = list.EntryRows();
  // With a journal, its rows take their entries out of the job.
  std::vector<JournalRecord> kept;
  std::vector<EntryId> resumed;
  // The job's entries for the journal: those of the list, then those of kept rows that no list
  // entry stands for, so that the journal always records every entry of the package.
  std::vector<ItemRow> journal_entries;
  resumed_count_ = 0;
  if (options.resume) {
    std::string refusal;
    ResumeFromJournal(entry_rows, layout, &kept, &resumed, &journal_entries, &refusal);
    if (!refusal.empty()) return {StartOutcome::Kind::kRefused, refusal};
  }
  const std::set<EntryId> taken(resumed.begin(), resumed.end());

  // Entries without an ID are removed, wherever they stand.
  std::vector<EntryId> empty_ids;
  std::vector<JobEntry> entries;
  std::vector<ItemRow> listed_entries;
  for (const auto& [entry, row] : entry_rows) {
    if (row[kIdColumn].empty()) {
      empty_ids.push_back(entry);
      continue;
    }
    listed_entries.push_back(row);
    if (!taken.count(entry)) entries.push_back({entry, row[kIdColumn]});
  }
  journal_entries.insert(journal_entries.begin(), listed_entries.begin(), listed_entries.end());
  list.DeleteEntries(empty_ids);
  const int remaining = static_cast<int>(entries.size() + kept.size());
  environment_.log->Append(LogTimeStamp(clock_) + "  去除空ID宝贝【实际宝贝数量为" +
                           std::to_string(remaining) + "  个宝贝】\r\n");

  entries_ = std::move(entries);
  total_count_ = static_cast<int>(entries_.size());
  finished_workers_ = 0;
  next_item_ = 0;
  success_count_ = 0;
  failure_count_ = 0;
  done_count_ = 0;
  failed_picture_count_ = 0;
  failed_picture_write_count_ = 0;
  long_title_count_ = 0;
  shortened_title_count_ = 0;
  package_lock_ = std::move(package_lock);
  {
    // The rows kept from the journal come first; their entries leave the list at the end.
    MutexLock lock(&job_lock_);
    package_rows_.clear();
    for (const JournalRecord& record : kept) package_rows_ += record.row;
    copied_ = std::move(resumed);
  }
  journal_write_failures_ = 0;

  // A folder that cannot be made makes the later picture writes fail; each is logged and counted.
  const std::string picture_folder = environment_.output.PictureFolder();
  std::string error;
  if (!picture_folder.empty() && !MakeFolder(PathFromUtf8(picture_folder), &error)) {
    environment_.log->Append(LogTimeStamp(clock_) + "  图片文件夹创建失败：" + picture_folder +
                             "：" + error + "\r\n");
  }
  const std::string journal_path = JournalPath();
  if (!journal_.Open(journal_path, layout, journal_entries, kept, &error)) {
    JournalWriteFailed(error);
  } else if (environment_.unfinished_paths != nullptr &&
             !environment_.unfinished_paths->Add(package_path, &error)) {
    UnfinishedPathsNotWritten(error);
  }

  {
    MutexLock lock(&control_mutex_);
    state_ = State::kRunning;
    paused_ = false;
    held_workers_ = 0;
    cancel_.Reset();
  }
  control_changed_.NotifyAll();

  std::vector<int> not_started;
  {
    MutexLock threads(&threads_mutex_);
    // One transfer pool per job: its host limit holds across the five workers.
    downloader_ =
        std::make_unique<PictureDownloader>(environment_.settings->transfer().host_connections);
    for (int worker = 1; worker <= kWorkers; ++worker) {
      try {
        workers_.emplace_back(&CopyJob::RunWorker, this, worker, downloader_.get());
      } catch (const std::system_error&) {
        not_started.push_back(worker);
      }
    }
  }
  // A worker the system could not start takes no item; it still counts as finished, so that the
  // job ends.
  for (int worker : not_started) {
    ScopedRole as_worker(this, Role::kWorker);
    WorkerFinished(worker, 0);
  }
  return {StartOutcome::Kind::kStarted, ""};
}

void CopyJob::ResumeFromJournal(const std::vector<std::pair<EntryId, ItemRow>>& entry_rows,
                                int layout, std::vector<JournalRecord>* kept,
                                std::vector<EntryId>* resumed, std::vector<ItemRow>* unmatched,
                                std::string* refusal) {
  const std::string path = JournalPath();
  std::optional<JournalContents> contents;
  if (HasJournal(environment_.output.OutputPath)) {
    std::string error;
    contents = JobJournal::Read(path, &error);
    if (!contents) {
      *refusal = "任务记录无法继续：" + path + "：" + error;
      return;
    }
  }
  ResumePlan plan = PlanResume(contents, layout, entry_rows, PictureFileIsThere);
  if (!plan.refusal.empty()) {
    *refusal = std::move(plan.refusal);
    return;
  }
  *kept = std::move(plan.kept);
  *resumed = std::move(plan.skipped);
  *unmatched = std::move(plan.unmatched);
  resumed_count_ = static_cast<int>(kept->size());
  environment_.log->Append(LogTimeStamp(clock_) + plan.log_line + "\r\n");
  for (EntryId entry : *resumed) environment_.list->SelectEntry(entry);
}

void CopyJob::AbandonStart() {
  {
    MutexLock lock(&control_mutex_);
    state_ = State::kIdle;
    pending_stop_.reset();
  }
  control_changed_.NotifyAll();
}

void CopyJob::Pause() {
  MutexLock lock(&control_mutex_);
  paused_ = true;
}

void CopyJob::Resume() {
  {
    MutexLock lock(&control_mutex_);
    paused_ = false;
  }
  control_changed_.NotifyAll();
}

bool CopyJob::paused() const {
  MutexLock lock(&control_mutex_);
  return paused_;
}

int CopyJob::held_workers() const {
  MutexLock lock(&control_mutex_);
  return held_workers_;
}

void CopyJob::Stop(StopAnswer answer) { StopJob(answer, /*wait=*/true); }

void CopyJob::RequestStop(StopAnswer answer) { StopJob(answer, /*wait=*/false); }

void CopyJob::StopJob(StopAnswer answer, bool wait) {
  if (answer == StopAnswer::kCancel) return;
  const Role role = RoleFor(this);
  // A thread that is part of what the stop waits for never waits for it.
  const bool waits = wait && role == Role::kNone;
  {
    MutexLock lock(&control_mutex_);
    if (state_ == State::kIdle) return;
    if (state_ == State::kStarting) {
      if (!waits) {
        // Asked from inside Start (a list or log subscriber) or without waiting: Start carries
        // the stop out once the job is set up; a "否" (kNo, kAbandon) overrides a "是".
        if (!pending_stop_ || answer != StopAnswer::kYes) pending_stop_ = answer;
        return;
      }
      while (state_ == State::kStarting) control_changed_.Wait(&control_mutex_);
      if (state_ == State::kIdle) return;
    }
    // A "否" (kNo, kAbandon) overrides a "是" that is still waiting for its workers.
    if (state_ == State::kStopping && answer != StopAnswer::kYes) stop_answer_ = answer;
    // The fifth worker counts itself before it claims the end under this lock: from that count
    // on, the normal end has begun and decides how the job ends.
    if (state_ != State::kRunning || finished_workers_.load() == kWorkers) {
      // The normal end (or another stop) decides how this job ends; wait for it, unless this
      // thread is part of what it waits for or was not to wait.
      if (!waits) return;
      while (state_ != State::kIdle) control_changed_.Wait(&control_mutex_);
      return;
    }
    state_ = State::kStopping;
    stop_answer_ = answer;
    cancel_.Cancel();
  }
  control_changed_.NotifyAll();
  if (!wait || role == Role::kWorker) {
    // A request does not wait, and a worker cannot wait for itself: the helper thread waits for
    // the workers and ends the job.
    MutexLock threads(&threads_mutex_);
    if (stop_helper_.joinable()) stop_helper_.join();
    stop_helper_ = std::thread([this] {
      ScopedRole helper(this, Role::kStopHelper);
      CompleteStop();
    });
    return;
  }
  CompleteStop();
}

void CopyJob::CompleteStop() {
  JoinWorkers();
  StopAnswer answer = StopAnswer::kNo;
  {
    MutexLock lock(&control_mutex_);
    answer = stop_answer_;
    if (answer == StopAnswer::kYes) state_ = State::kFinishing;
  }
  if (answer == StopAnswer::kYes) {
    EndJob(FinishJob(JobOutcome::Ending::kStoppedYes));
  } else if (answer == StopAnswer::kAbandon) {
    EndJob(AbandonJob());
  } else {
    journal_.Close();
    EndJob(CountedOutcome(JobOutcome::Ending::kStoppedNo));
  }
}

bool CopyJob::running() const {
  MutexLock lock(&control_mutex_);
  return state_ != State::kIdle;
}

void CopyJob::WaitUntilIdle() {
  if (RoleFor(this) != Role::kNone) return;
  {
    MutexLock lock(&control_mutex_);
    while (state_ != State::kIdle) control_changed_.Wait(&control_mutex_);
  }
  JoinThreads();
}

int CopyJob::TotalCount() const { return total_count_.load(); }

int CopyJob::ResumedCount() const { return resumed_count_.load(); }

int CopyJob::SuccessCount() const { return success_count_.load(); }

int CopyJob::FailureCount() const { return failure_count_.load(); }

int CopyJob::DoneCount() const { return done_count_.load(); }

std::optional<JobOutcome> CopyJob::LastOutcome() const {
  MutexLock lock(&control_mutex_);
  return last_outcome_;
}

int CopyJob::FailedPictureCount() const { return failed_picture_count_.load(); }

void CopyJob::ItemDone() { done_count_.fetch_add(1); }

void CopyJob::PictureFailed(PictureFailure failure) {
  failed_picture_count_.fetch_add(1);
  if (failure == PictureFailure::kWrite) failed_picture_write_count_.fetch_add(1);
}

void CopyJob::LongTitle(bool shortened) {
  long_title_count_.fetch_add(1);
  if (shortened) shortened_title_count_.fetch_add(1);
}

std::string CopyJob::PackageRows() const {
  MutexLock lock(&job_lock_);
  return package_rows_;
}

void CopyJob::set_on_end(std::function<void(const JobOutcome&)> callback) {
  MutexLock lock(&control_mutex_);
  on_end_ = std::move(callback);
}

int CopyJob::ClaimNextItem() {
  const int item = next_item_.fetch_add(1) + 1;
  return item <= total_count_.load() ? item : 0;
}

std::optional<ItemRow> CopyJob::ItemEntry(int item) const {
  if (item < 1 || item > static_cast<int>(entries_.size())) return std::nullopt;
  return environment_.list->EntryRow(entries_[item - 1].entry);
}

void CopyJob::AddFinishedRow(const std::string& row, int item,
                             const std::vector<std::string>& pictures) {
  const EntryId entry = entries_[item - 1].entry;
  JournalRecord record;
  record.item_id = entries_[item - 1].item_id;
  record.row = row;
  record.pictures = pictures;
  {
    MutexLock lock(&job_lock_);
    package_rows_ += row;
    success_count_.fetch_add(1);
    copied_.push_back(entry);
  }
  std::string error;
  if (!journal_.Append(record, &error)) JournalWriteFailed(error);
  // Marked outside the job's lock: the list's subscribers may read the job.
  environment_.list->SelectEntry(entry);
}

void CopyJob::JournalWriteFailed(const std::string& reason) {
  if (journal_write_failures_.fetch_add(1) > 0) return;
  environment_.log->Append(LogTimeStamp(clock_) + "  任务记录无法写入（中断后将无法继续）：" +
                           JournalPath() + "：" + reason + "\r\n");
}

bool CopyJob::SafePoint() {
  MutexLock lock(&control_mutex_);
  if (paused_ && state_ == State::kRunning) {
    ++held_workers_;
    while (paused_ && state_ == State::kRunning) control_changed_.Wait(&control_mutex_);
    --held_workers_;
  }
  return state_ == State::kRunning;
}

void CopyJob::WorkerFinished(int worker, int last_item) {
  if (finished_workers_.fetch_add(1) + 1 != kWorkers) return;
  {
    MutexLock lock(&control_mutex_);
    // A stop answered before this point decides how the job ends.
    if (state_ != State::kRunning) return;
    state_ = State::kFinishing;
  }
  const int total = total_count_.load();
  const int success = success_count_.load();
  failure_count_ = total - success;
  environment_.log->Append(
      JobDoneLogLine(LogTimeStamp(clock_), worker, last_item, total, success, total - success));
  EndJob(FinishJob(JobOutcome::Ending::kNormal));
}

void CopyJob::RunWorker(int worker, PictureDownloader* downloader) {
  ScopedRole role(this, Role::kWorker);
  ItemWorker item_worker(worker, environment_, *this, &cancel_, downloader);
  item_worker.Run();
}

JobOutcome CopyJob::CountedOutcome(JobOutcome::Ending ending) const {
  JobOutcome outcome;
  outcome.ending = ending;
  outcome.package = JobOutcome::Package::kNotWritten;
  outcome.package_path = environment_.output.OutputPath;
  outcome.resumed = resumed_count_.load();
  outcome.total = total_count_.load() + outcome.resumed;
  outcome.copied = success_count_.load() + outcome.resumed;
  outcome.failed = outcome.total - outcome.copied;
  outcome.failed_pictures = failed_picture_count_.load();
  outcome.failed_picture_writes = failed_picture_write_count_.load();
  outcome.long_titles = long_title_count_.load();
  outcome.shortened_titles = shortened_title_count_.load();
  outcome.journal_write_failures = journal_write_failures_.load();
  return outcome;
}

JobOutcome CopyJob::FinishJob(JobOutcome::Ending ending) {
  JobOutcome outcome = CountedOutcome(ending);
  failure_count_ = outcome.failed;
  const std::string rows = PackageRows();
  if (rows.empty()) {
    // A header-only file would replace whatever lies at the path: nothing is written.
    std::error_code ec;
    outcome.package = JobOutcome::Package::kNothingCopied;
    outcome.existing_package_kept = std::filesystem::exists(PathFromUtf8(outcome.package_path), ec);
    environment_.log->Append(LogTimeStamp(clock_) +
                             (outcome.existing_package_kept
                                  ? "  没有复制到任何宝贝，已有的数据包未改动："
                                  : "  没有复制到任何宝贝，未写数据包：") +
                             outcome.package_path + "\r\n");
    RemoveJournal(&outcome);
    return outcome;
  }
  // WritePackage logs the outcome itself. Only a written package takes its entries off the list
  // and removes the journal: after a failed write both stay, so that nothing copied is lost.
  const bool written =
      WritePackage(outcome.package_path, environment_.settings->record().PackageLayout, rows,
                   *environment_.log, clock_, &outcome.write_error);
  outcome.package = written ? JobOutcome::Package::kWritten : JobOutcome::Package::kWriteFailed;
  if (written) {
    std::vector<EntryId> copied;
    {
      MutexLock lock(&job_lock_);
      copied = copied_;
    }
    environment_.list->DeleteEntries(copied);
    RemoveJournal(&outcome);
  } else {
    journal_.Close();
  }
  return outcome;
}

JobOutcome CopyJob::AbandonJob() {
  JobOutcome outcome = CountedOutcome(JobOutcome::Ending::kAbandoned);
  environment_.log->Append(LogTimeStamp(clock_) + "  已直接中止，数据包没有生成：" +
                           outcome.package_path + "\r\n");
  // The job is given up: a journal left behind would offer it again at the next start.
  RemoveJournal(&outcome);
  std::vector<EntryId> copied;
  {
    MutexLock lock(&job_lock_);
    copied = copied_;
  }
  // The entries stay in the list as they were before the job, without the job's marks (a
  // "删除" would otherwise remove every entry the abandoned job had copied).
  environment_.list->DeselectEntries(copied);
  return outcome;
}

void CopyJob::RemoveJournal(JobOutcome* outcome) {
  std::string error;
  if (journal_.Remove(&error)) {
    // Nothing is left to continue: the next start need not offer it.
    if (environment_.unfinished_paths != nullptr &&
        !environment_.unfinished_paths->Forget(environment_.output.OutputPath, &error)) {
      UnfinishedPathsNotWritten(error);
    }
    return;
  }
  outcome->journal_left = true;
  outcome->journal_remove_error = error;
  environment_.log->Append(LogTimeStamp(clock_) + "  任务记录无法删除：" + JournalPath() + "：" +
                           error + "\r\n");
}

void CopyJob::UnfinishedPathsNotWritten(const std::string& error) {
  environment_.log->Append(LogTimeStamp(clock_) + "  未完成任务列表无法保存：" +
                           PathToUtf8(environment_.unfinished_paths->file()) + "：" + error +
                           "\r\n");
}

void CopyJob::EndJob(const JobOutcome& outcome) {
  // The package is done with: another job may take it from here.
  package_lock_.reset();
  std::function<void(const JobOutcome&)> on_end;
  {
    MutexLock lock(&control_mutex_);
    on_end = on_end_;
    last_outcome_ = outcome;
  }
  if (on_end) {
    ScopedRole role(this, Role::kEnding);
    on_end(outcome);
  }
  {
    MutexLock lock(&control_mutex_);
    state_ = State::kIdle;
  }
  control_changed_.NotifyAll();
}

void CopyJob::JoinWorkers() {
  // A worker cannot wait for the workers; the stop helper and other threads can.
  if (RoleFor(this) == Role::kWorker) return;
  MutexLock threads(&threads_mutex_);
  for (std::thread& worker : workers_) {
    if (worker.joinable()) worker.join();
  }
  workers_.clear();
}

void CopyJob::JoinThreads() {
  if (RoleFor(this) != Role::kNone) return;
  JoinWorkers();
  MutexLock threads(&threads_mutex_);
  if (stop_helper_.joinable()) stop_helper_.join();
  // Every worker has ended: nothing is in flight in the pool any more.
  downloader_.reset();
}

}  // namespace corvane
