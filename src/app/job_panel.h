#pragma once

// JobPanel is the copy job's side of the collect page: the buttons "生成数据包", "暂停" and
// "停止", the progress bar under the list, the stop question and what the window says when a job
// ends (the summary "复制完成！" or a message). It owns the CopyJob. The buttons follow the job's
// state as the job reports it, never a dialog's answer: the job's end reaches the window thread
// as one queued value, and a stop answered after the job ended changes nothing. The stop itself
// waits on the job's own helper thread (CopyJob::RequestStop). Window thread only.

#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "copyjob/copy_job.h"
#include "copyjob/job_outcome.h"

class QProgressBar;
class QPushButton;
class QTimer;

namespace corvane::app {

class DesktopSeam;
class PackageCheckDialog;

// What the panel works with and does not own; everything must outlive it.
struct JobPanelContext {
  DesktopSeam* seam = nullptr;
  // The output path box's text.
  std::function<std::string()> output_path;
  // A job's environment for the output paths.
  std::function<CopyJobEnvironment(const OutputPaths&)> environment;
  // Where "点击查看为什么会失败！" leads.
  std::function<QUrl()> failure_help;
};

class JobPanel : public QWidget {
  Q_OBJECT

 public:
  explicit JobPanel(JobPanelContext context, QWidget* parent = nullptr);
  ~JobPanel() override;

  // The progress bar (placed by the collect page under the list).
  QProgressBar* progress_bar() const { return progress_; }
  CopyJob* job() const { return job_.get(); }
  // Ends a running job as "否" does: nothing half-written, the journal stays for a resume.
  // Returns when the job is idle.
  void StopWithoutWriting();
  // The next start at this package path continues its unfinished job without asking again (the
  // seller said 是 when it was offered at start-up).
  void ContinueAt(const std::string& package_path) { continue_at_ = package_path; }

 signals:
  // A copy job ended (with or without a package) and the buttons are back to idle.
  void JobIdle();
  // The completion summary opened.
  void SummaryShown(QWidget* summary);
  // The package was written: the output box should propose a fresh name.
  void PackageWritten(const QString& path);
  // Emitted on the job's threads with the job's generation; queued to the window thread.
  void EndReported(int generation, const corvane::JobOutcome& outcome);

 private:
  void StartJob();
  void PauseOrResume();
  void StopJob();
  void JobEnded(int generation, const JobOutcome& outcome);
  // A "提示" box about the end, with the button that explains failures.
  void ShowEndMessage(const QString& text);
  // The buttons and the pause caption as the job's state says.
  void ShowJobState();
  void UpdateProgress();
  // Lets a stop the seller answered end as answered before anything else stops the job.
  void FinishAnsweredStop();
  // "检查更新": the check of a package, in a dialog of its own (package_check_dialog.h).
  void OpenCheck();
  PackageCheckDialog* check_dialog_ = nullptr;

  JobPanelContext context_;
  std::unique_ptr<CopyJob> job_;
  int job_generation_ = 0;
  bool active_ = false;    // from a start until the job's end has reached the window
  bool stopping_ = false;  // a stop was asked for and the job has not reported its end yet
  std::string continue_at_;

  QPushButton* start_ = nullptr;  // "开始"
  QPushButton* pause_ = nullptr;  // "暂停按钮"
  QPushButton* stop_ = nullptr;   // "停止按钮"
  QProgressBar* progress_ = nullptr;
  QTimer* progress_timer_ = nullptr;
};

}  // namespace corvane::app

Q_DECLARE_METATYPE(corvane::JobOutcome)
