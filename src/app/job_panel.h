#pragma once

// JobPanel is the copy job's side of the collect page: the output row ("保存路径：", the box
// "编辑框3", "更改"), the buttons "生成数据包", "暂停" and "停止", the progress bar, the stop
// question and what the window says when a job ends (the summary "复制完成！" or a message). The
// package path is a parameter of the job, so the panel owns it: the default path at start-up, a
// fresh name once a package was written (Startup::FreshOutputPath) and the path an accepted
// unfinished job continues at. It owns the CopyJob. The buttons follow the job's state as the job
// reports it, never a dialog's answer: the job's end reaches the window thread as one queued
// value, and a stop answered after the job ended changes nothing. The stop itself waits on the
// job's own helper thread (CopyJob::RequestStop). The panel makes and drives its widgets; the
// collect page (CollectPage) places them. Window thread only.

#include <QObject>
#include <QUrl>
#include <functional>
#include <memory>
#include <string>

#include "copyjob/copy_job.h"
#include "copyjob/job_outcome.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class QWidget;

namespace corvane {
class Clock;
class Startup;
}  // namespace corvane

namespace corvane::app {

class DesktopSeam;
class PackageCheckDialog;

// What the panel works with and does not own; everything must outlive it.
struct JobPanelContext {
  DesktopSeam* seam = nullptr;
  const Startup* startup = nullptr;  // the default and the fresh output path
  const Clock* clock = nullptr;      // their time stamp
  // A job's environment for the output paths.
  std::function<CopyJobEnvironment(const OutputPaths&)> environment;
  // Where "点击查看为什么会失败！" leads.
  std::function<QUrl()> failure_help;
};

class JobPanel : public QObject {
  Q_OBJECT

 public:
  explicit JobPanel(JobPanelContext context, QObject* parent = nullptr);
  ~JobPanel() override;

  // The panel's widgets, for the collect page to place; the page's layout takes them over.
  QLabel* output_label() const { return output_label_; }
  QLineEdit* output_box() const { return output_box_; }
  QPushButton* change_button() const { return change_; }
  QWidget* job_buttons() const { return buttons_; }  // "生成数据包", "暂停", "停止" in a column
  QProgressBar* progress_bar() const { return progress_; }

  CopyJob* job() const { return job_.get(); }
  // The output box shows the default package path (a start-up step).
  void ShowDefaultOutputPath();
  // Ends a running job as "否" does: nothing half-written, the journal stays for a resume.
  // Returns when the job is idle.
  void StopWithoutWriting();
  // The output box shows this package path, and the next start there continues its unfinished
  // job without asking again (the seller said 是 when it was offered at start-up).
  void ContinueAt(const std::string& package_path);
  // The progress bar shows nothing (no "0/1" before any job): at start-up, and after a new list
  // when no job runs. A job shows its figures while it runs and after it ended.
  void ClearProgress();

 signals:
  // A copy job ended (with or without a package) and the buttons are back to idle.
  void JobIdle();
  // The completion summary opened.
  void SummaryShown(QWidget* summary);
  // Emitted on the job's threads with the job's generation; queued to the window thread.
  void EndReported(int generation, const corvane::JobOutcome& outcome);

 private:
  void ChangeOutputFile();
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
  // Where the panel's dialogs open: the window its widgets are in.
  QWidget* DialogParent() const;

  JobPanelContext context_;
  std::unique_ptr<CopyJob> job_;
  int job_generation_ = 0;
  bool active_ = false;    // from a start until the job's end has reached the window
  bool stopping_ = false;  // a stop was asked for and the job has not reported its end yet
  std::string continue_at_;

  QLabel* output_label_ = nullptr;
  QLineEdit* output_box_ = nullptr;  // "编辑框3"
  QPushButton* change_ = nullptr;    // "更改"
  QWidget* buttons_ = nullptr;
  QPushButton* start_ = nullptr;  // "开始"
  QPushButton* pause_ = nullptr;  // "暂停按钮"
  QPushButton* stop_ = nullptr;   // "停止按钮"
  QProgressBar* progress_ = nullptr;
  QTimer* progress_timer_ = nullptr;
};

}  // namespace corvane::app

Q_DECLARE_METATYPE(corvane::JobOutcome)
