#include "copyjob/copy_job.h"

#include <system_error>
#include <utility>

#include "base/files.h"
#include "package/package_format.h"
#include "text/time_text.h"

namespace corvane {

namespace {

constexpr const char* kCheckFileNameMessage = "请检查保存的文件名是否正确！";
constexpr const char* kTooManyItemsMessage =
    "每次采集数量不超过1000个，如超过，请按帮助拆分为几次分别采集！";

// The job whose worker runs on this thread; null on every other thread.
thread_local const CopyJob* current_job = nullptr;

}  // namespace

std::array<std::string, 3> CompletionSummary::Lines() const {
  return {"下载总数： " + std::to_string(total), "成功下载： " + std::to_string(success),
          "下载失败： " + std::to_string(failure)};
}

CopyJob::CopyJob(CopyJobEnvironment environment)
    : environment_(std::move(environment)), clock_(*environment_.clock) {}

CopyJob::~CopyJob() {
  Stop(StopAnswer::kNo);
  JoinWorkers();
}

StartOutcome CopyJob::Start() {
  if (environment_.list == nullptr || environment_.settings == nullptr ||
      environment_.log == nullptr || OnWorkerThread()) {
    return {};
  }
  // Held until every worker has been started, so that a Stop from another thread joins them all.
  std::unique_lock threads(threads_mutex_);
  {
    std::scoped_lock lock(control_mutex_);
    if (state_ != State::kIdle) return {};
  }
  // The threads of the last job have ended or are returning from FinishJob.
  for (std::thread& worker : workers_) worker.join();
  workers_.clear();

  ItemList& list = *environment_.list;
  const int count = list.RowCount();
  if (count == 0) return {};
  if (environment_.output.OutputPath.empty()) {
    return {StartOutcome::Kind::kRefused, kCheckFileNameMessage};
  }
  if (count > kMaxItems) return {StartOutcome::Kind::kRefused, kTooManyItemsMessage};

  for (int row = list.RowCount() - 1; row >= 0; --row) {
    if (list.Cell(row, kIdColumn).empty()) list.DeleteAt(row);
  }
  const int remaining = list.RowCount();
  environment_.log->Append(LogTimeStamp(clock_) + "  去除空ID宝贝【实际宝贝数量为" +
                           std::to_string(remaining) + "  个宝贝】\r\n");

  total_count_ = remaining;
  finished_workers_ = 0;
  next_item_ = 0;
  success_count_ = 0;
  failure_count_ = 0;
  done_count_ = 0;
  failed_picture_count_ = 0;
  package_written_ = false;
  {
    std::scoped_lock lock(job_lock_);
    package_rows_.clear();
  }
  // A folder that cannot be made makes the later picture writes fail; each is logged and counted.
  const std::string picture_folder = environment_.output.PictureFolder();
  std::string folder_error;
  if (!picture_folder.empty() && !MakeFolder(picture_folder, &folder_error)) {
    environment_.log->Append(LogTimeStamp(clock_) + "  图片文件夹创建失败：" + picture_folder +
                             "：" + folder_error + "\r\n");
  }

  {
    std::scoped_lock lock(control_mutex_);
    state_ = State::kRunning;
    paused_ = false;
    held_workers_ = 0;
    cancel_.Reset();
  }
  control_changed_.notify_all();

  std::vector<int> not_started;
  for (int worker = 1; worker <= kWorkers; ++worker) {
    try {
      workers_.emplace_back(&CopyJob::RunWorker, this, worker);
    } catch (const std::system_error&) {
      not_started.push_back(worker);
    }
  }
  threads.unlock();
  // A worker the system could not start takes no item; it still counts as finished, so that the
  // job ends.
  for (int worker : not_started) WorkerFinished(worker, 0);
  return {StartOutcome::Kind::kStarted, ""};
}

void CopyJob::Pause() {
  std::scoped_lock lock(control_mutex_);
  paused_ = true;
}

void CopyJob::Resume() {
  {
    std::scoped_lock lock(control_mutex_);
    paused_ = false;
  }
  control_changed_.notify_all();
}

bool CopyJob::paused() const {
  std::scoped_lock lock(control_mutex_);
  return paused_;
}

int CopyJob::held_workers() const {
  std::scoped_lock lock(control_mutex_);
  return held_workers_;
}

void CopyJob::Stop(StopAnswer answer) {
  if (answer == StopAnswer::kCancel || OnWorkerThread()) return;
  {
    std::unique_lock lock(control_mutex_);
    if (state_ == State::kIdle) return;
    // A "否" overrides a "是" that is still waiting for its workers.
    if (state_ == State::kStopping && answer == StopAnswer::kNo) stop_answer_ = StopAnswer::kNo;
    // The fifth worker counts itself before it claims the end under this lock: from that count
    // on, the normal end has begun and decides how the job ends.
    if (state_ != State::kRunning || finished_workers_.load() == kWorkers) {
      // The normal end (or another stop) decides how this job ends; wait for it.
      control_changed_.wait(lock, [this] { return state_ == State::kIdle; });
      return;
    }
    state_ = State::kStopping;
    stop_answer_ = answer;
    cancel_.Cancel();
  }
  control_changed_.notify_all();
  JoinWorkers();
  bool finish = false;
  {
    std::scoped_lock lock(control_mutex_);
    finish = stop_answer_ == StopAnswer::kYes;
    if (finish) state_ = State::kFinishing;
  }
  if (finish) FinishJob();
  BecomeIdle();
}

bool CopyJob::running() const {
  std::scoped_lock lock(control_mutex_);
  return state_ != State::kIdle;
}

void CopyJob::WaitUntilIdle() {
  if (OnWorkerThread()) return;
  {
    std::unique_lock lock(control_mutex_);
    control_changed_.wait(lock, [this] { return state_ == State::kIdle; });
  }
  JoinWorkers();
}

bool CopyJob::WaitUntilIdleFor(std::chrono::milliseconds limit) {
  std::unique_lock lock(control_mutex_);
  return control_changed_.wait_for(lock, limit, [this] { return state_ == State::kIdle; });
}

int CopyJob::TotalCount() const { return total_count_.load(); }

int CopyJob::SuccessCount() const { return success_count_.load(); }

int CopyJob::FailureCount() const { return failure_count_.load(); }

int CopyJob::DoneCount() const { return done_count_.load(); }

bool CopyJob::package_written() const { return package_written_.load(); }

int CopyJob::FailedPictureCount() const { return failed_picture_count_.load(); }

void CopyJob::ItemDone() { done_count_.fetch_add(1); }

void CopyJob::PictureFailed() { failed_picture_count_.fetch_add(1); }

std::string CopyJob::PackageRows() const {
  std::scoped_lock lock(job_lock_);
  return package_rows_;
}

void CopyJob::set_on_finished(std::function<void(const CompletionSummary&)> callback) {
  std::scoped_lock lock(control_mutex_);
  on_finished_ = std::move(callback);
}

int CopyJob::ClaimNextItem() {
  const int item = next_item_.fetch_add(1) + 1;
  return item <= total_count_.load() ? item : 0;
}

void CopyJob::AddFinishedRow(const std::string& row, int item) {
  std::scoped_lock lock(job_lock_);
  package_rows_ += row;
  success_count_.fetch_add(1);
  environment_.list->AddToSelection(item - 1);
}

bool CopyJob::SafePoint() {
  std::unique_lock lock(control_mutex_);
  if (paused_ && state_ == State::kRunning) {
    ++held_workers_;
    control_changed_.wait(lock, [this] { return !paused_ || state_ != State::kRunning; });
    --held_workers_;
  }
  return state_ == State::kRunning;
}

void CopyJob::WorkerFinished(int worker, int last_item) {
  if (finished_workers_.fetch_add(1) + 1 != kWorkers) return;
  {
    std::scoped_lock lock(control_mutex_);
    // A stop answered before this point decides how the job ends.
    if (state_ != State::kRunning) return;
    state_ = State::kFinishing;
  }
  const int total = total_count_.load();
  const int success = success_count_.load();
  failure_count_ = total - success;
  environment_.log->Append(
      JobDoneLogLine(LogTimeStamp(clock_), worker, last_item, total, success, total - success));
  FinishJob();
  BecomeIdle();
}

void CopyJob::RunWorker(int worker) {
  current_job = this;
  ItemWorker item_worker(worker, environment_, *this, &cancel_);
  item_worker.Run();
  current_job = nullptr;
}

void CopyJob::FinishJob() {
  CompletionSummary summary;
  summary.total = total_count_.load();
  summary.success = success_count_.load();
  summary.failure = summary.total - summary.success;
  failure_count_ = summary.failure;
  // WritePackage logs the outcome itself. Only a written package takes its entries off the list:
  // after a failed write they stay, so that nothing copied is lost with the file.
  package_written_ =
      WritePackage(environment_.output.OutputPath, environment_.settings->record().PackageLayout,
                   PackageRows(), *environment_.log, clock_);
  if (package_written_) environment_.list->DeleteSelected();
  std::function<void(const CompletionSummary&)> on_finished;
  {
    std::scoped_lock lock(control_mutex_);
    on_finished = on_finished_;
  }
  if (on_finished) on_finished(summary);
}

void CopyJob::JoinWorkers() {
  if (OnWorkerThread()) return;
  std::scoped_lock threads(threads_mutex_);
  for (std::thread& worker : workers_) {
    if (worker.joinable()) worker.join();
  }
  workers_.clear();
}

void CopyJob::BecomeIdle() {
  {
    std::scoped_lock lock(control_mutex_);
    state_ = State::kIdle;
  }
  control_changed_.notify_all();
}

bool CopyJob::OnWorkerThread() const { return current_job == this; }

}  // namespace corvane
