#include "app/job_panel.h"

#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <filesystem>
#include <system_error>

#include "app/completion_window.h"
#include "app/desktop_seam.h"
#include "app/help_pages.h"
#include "app/package_check_dialog.h"
#include "app/qt_text.h"
#include "base/utf8_path.h"
#include "collect/output_path.h"
#include "startup/startup.h"

namespace corvane::app {
namespace {

constexpr char kNoticeTitle[] = "提示";

QPushButton* Button(const char* caption, const char* name = nullptr) {
  auto* button = new QPushButton(FromUtf8(caption));
  button->setAccessibleName(button->text());
  if (name != nullptr) button->setObjectName(FromUtf8(name));
  button->setFixedWidth(92);
  return button;
}

}  // namespace

JobPanel::JobPanel(JobPanelContext context, QObject* parent)
    : QObject(parent), context_(std::move(context)) {
  qRegisterMetaType<JobOutcome>();
  output_label_ = new QLabel(FromUtf8("保存路径："));
  output_box_ = new QLineEdit;
  output_box_->setObjectName(FromUtf8("编辑框3"));
  output_box_->setAccessibleName(output_label_->text());
  output_label_->setBuddy(output_box_);
  change_ = Button("更改");
  connect(change_, &QPushButton::clicked, this, &JobPanel::ChangeOutputFile);

  buttons_ = new QWidget;
  auto* column = new QVBoxLayout(buttons_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  start_ = Button("生成数据包", "开始");
  pause_ = Button("暂停", "暂停按钮");
  stop_ = Button("停止", "停止按钮");
  QPushButton* check = Button("检查更新", "检查更新按钮");
  for (QPushButton* button : {start_, pause_, stop_, check}) column->addWidget(button);
  connect(check, &QPushButton::clicked, this, &JobPanel::OpenCheck);
  connect(start_, &QPushButton::clicked, this, &JobPanel::StartJob);
  connect(pause_, &QPushButton::clicked, this, &JobPanel::PauseOrResume);
  connect(stop_, &QPushButton::clicked, this, &JobPanel::StopJob);

  progress_ = new QProgressBar;
  progress_->setObjectName(FromUtf8("进度条"));
  progress_->setAccessibleName(FromUtf8("进度"));
  progress_->setFormat(QStringLiteral("%v/%m"));
  ClearProgress();
  progress_->setMaximumHeight(16);
  progress_timer_ = new QTimer(this);
  progress_timer_->setInterval(200);
  connect(progress_timer_, &QTimer::timeout, this, &JobPanel::UpdateProgress);
  connect(this, &JobPanel::EndReported, this, &JobPanel::JobEnded, Qt::QueuedConnection);
  ShowJobState();
}

JobPanel::~JobPanel() {
  FinishAnsweredStop();
  // The job reports to this panel; it goes first.
  job_.reset();
}

void JobPanel::OpenCheck() {
  if (check_dialog_ == nullptr) {
    check_dialog_ = new PackageCheckDialog(
        {context_.seam, [this] { return context_.environment(OutputPaths()); }}, DialogParent());
  }
  check_dialog_->show();
  check_dialog_->raise();
}

QWidget* JobPanel::DialogParent() const { return start_->window(); }

// ---------------------------------------------------------------------------------------------
// The output row

void JobPanel::ShowDefaultOutputPath() {
  output_box_->setText(FromUtf8(context_.startup->DefaultOutputPath(*context_.clock)));
}

void JobPanel::ContinueAt(const std::string& package_path) {
  output_box_->setText(FromUtf8(package_path));
  continue_at_ = package_path;
}

void JobPanel::ChangeOutputFile() {
  // In the folder of the path the box shows (or the package folder), never the folder the
  // program was started from.
  QFileDialog dialog(DialogParent(), FromUtf8("更改"),
                     QtFromPath(context_.startup->DialogFolder(ToUtf8(output_box_->text()))),
                     FromUtf8("逗号分隔符文件(*.csv)"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // The question about an existing file is asked below, of the name the output path rule makes
  // (it may add ".csv"), in Chinese and through the seam; the dialog's own would ask of the name
  // as typed.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  UseChineseLabels(dialog);
  if (context_.seam->RunModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return;
  }
  // Qt's dialog answers with "/"; the box shows the path as the system writes it.
  const std::string chosen = ToUtf8(QDir::toNativeSeparators(dialog.selectedFiles().first()));
  std::string message;
  const std::optional<OutputPaths> output = corvane::ChangeOutputFile(chosen, &message);
  if (!output) {
    ShowMessage(*context_.seam, DialogParent(), FromUtf8(kNoticeTitle), FromUtf8(message));
    output_box_->clear();
    return;
  }
  std::error_code ec;
  if (std::filesystem::exists(PathFromUtf8(output->OutputPath), ec)) {
    if (Ask(*context_.seam, DialogParent(), FromUtf8(kNoticeTitle),
            FromUtf8("文件已经存在：\n") + FromUtf8(output->OutputPath) +
                FromUtf8("\n\n生成数据包时将替换它，是否使用这个文件？"),
            QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
      return;
    }
  }
  output_box_->setText(FromUtf8(output->OutputPath));
}

// ---------------------------------------------------------------------------------------------
// The job

void JobPanel::ShowJobState() {
  start_->setEnabled(!active_);
  pause_->setEnabled(active_ && !stopping_);
  stop_->setEnabled(active_ && !stopping_);
  // `active_` is tested first because there is no job before the first start.
  pause_->setText(FromUtf8(active_ && job_->paused() ? "继续" : "暂停"));
  pause_->setAccessibleName(pause_->text());
}

void JobPanel::ClearProgress() {
  if (active_) return;
  progress_->setRange(0, 1);
  // Below the minimum: the bar is empty and shows no figures.
  progress_->reset();
}

void JobPanel::UpdateProgress() {
  if (!job_) return;
  // A total of 0 gives the range 0 to 1 with value 0, and the value is capped so that it cannot
  // leave the range.
  progress_->setRange(0, std::max(1, job_->TotalCount()));
  progress_->setValue(std::min(job_->DoneCount(), job_->TotalCount()));
}

void JobPanel::StartJob() {
  if (active_) return;
  // The box is the seller's text: a blank one, or one that names no file here, is refused by
  // the core's rule, and a relative name goes to the package folder.
  std::string error;
  const std::optional<OutputPaths> resolved =
      context_.startup->ResolveTypedOutput(ToUtf8(output_box_->text()), &error);
  if (!resolved) {
    ShowMessage(*context_.seam, DialogParent(), FromUtf8(kNoticeTitle), FromUtf8(error));
    return;
  }
  const OutputPaths& output = *resolved;
  StartOptions options;
  if (CopyJob::HasJournal(output.OutputPath)) {
    if (output.OutputPath == continue_at_) {
      options.resume = true;
    } else {
      const QMessageBox::StandardButton answer = Ask(
          *context_.seam, DialogParent(), FromUtf8(kNoticeTitle),
          FromUtf8("上次生成这个数据包时没有完成：\n") + FromUtf8(output.OutputPath) +
              FromUtf8("\n\n是否继续上次未完成的任务？\n\n点< 是 >---继续，已完成的宝贝不再下载\n"
                       "点< 否 >---重新开始\n点<取消>---不开始"),
          QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      if (answer == QMessageBox::Cancel) return;
      options.resume = answer == QMessageBox::Yes;
    }
  }

  job_ = std::make_unique<CopyJob>(context_.environment(output));
  const int generation = ++job_generation_;
  stopping_ = false;
  // Called on the job's thread: the whole outcome goes to the window thread, queued.
  job_->set_on_end(
      [this, generation](const JobOutcome& outcome) { emit EndReported(generation, outcome); });
  StartOutcome outcome = job_->Start(options);
  if (outcome.kind == StartOutcome::Kind::kPackageExists) {
    // The job replaces a package only when the seller says so.
    if (Ask(*context_.seam, DialogParent(), FromUtf8(kNoticeTitle),
            FromUtf8("数据包已经存在：\n") + FromUtf8(outcome.package_path) +
                FromUtf8("\n\n点< 是 >---替换原来的数据包\n点< 否 >---不开始，返回"),
            QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
      return;
    }
    options.replace_existing = true;
    outcome = job_->Start(options);
  }
  if (outcome.kind == StartOutcome::Kind::kRefused ||
      outcome.kind == StartOutcome::Kind::kUnusableSettings) {
    ShowMessage(*context_.seam, DialogParent(), FromUtf8(kNoticeTitle), FromUtf8(outcome.message));
    return;
  }
  if (outcome.kind != StartOutcome::Kind::kStarted) return;
  continue_at_.clear();
  active_ = true;
  ShowJobState();
  UpdateProgress();
  progress_timer_->start();
}

void JobPanel::PauseOrResume() {
  if (!active_ || stopping_) return;
  if (job_->paused()) {
    job_->Resume();
  } else {
    job_->Pause();
  }
  // The caption is read back from the job's paused state, so it follows what the job reports.
  ShowJobState();
}

void JobPanel::StopJob() {
  if (!active_ || stopping_) return;
  const QMessageBox::StandardButton answer =
      Ask(*context_.seam, DialogParent(), FromUtf8("是否将已完成的宝贝生成数据包！"),
          FromUtf8("点< 是 >---中止并将已完成的宝贝生成数据包！\n\n"
                   "点< 否 >---直接中止！\n\n"
                   "点<取消>---不中止返回继续处理！"),
          QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  // The job may have ended while the question was open: then there is nothing to stop.
  if (answer == QMessageBox::Cancel || !active_) {
    ShowJobState();
    return;
  }
  // The workers end within about a second; the window goes on meanwhile and the job reports
  // its end through its callback, which gives the buttons back.
  stopping_ = true;
  ShowJobState();
  // "否" gives the job up: nothing is written and nothing asks about it again.
  job_->RequestStop(answer == QMessageBox::Yes ? StopAnswer::kYes : StopAnswer::kAbandon);
}

void JobPanel::FinishAnsweredStop() {
  // A "否" now would turn an answered "是" into "否": the answered stop ends first.
  if (job_ && stopping_) job_->WaitUntilIdle();
}

void JobPanel::StopWithoutWriting() {
  FinishAnsweredStop();
  if (job_) job_->Stop(StopAnswer::kNo);
}

void JobPanel::ShowEndMessage(const QString& text) {
  QMessageBox box(QMessageBox::Warning, FromUtf8(kNoticeTitle), text, QMessageBox::Ok,
                  DialogParent());
  UseChineseButtons(box);
  QPushButton* help = box.addButton(FromUtf8("点击查看为什么会失败！"), QMessageBox::HelpRole);
  context_.seam->RunModal(box);
  if (box.clickedButton() == help)
    OpenHelpLink(*context_.seam, DialogParent(), context_.failure_help());
}

void JobPanel::JobEnded(int generation, const JobOutcome& outcome) {
  if (generation != job_generation_) return;
  active_ = false;
  stopping_ = false;
  progress_timer_->stop();
  UpdateProgress();
  ShowJobState();
  const QString path = FromUtf8(outcome.package_path);
  switch (outcome.package) {
    case JobOutcome::Package::kWritten: {
      auto* summary =
          new CompletionWindow(outcome, context_.failure_help(), context_.seam, DialogParent());
      summary->show();
      emit SummaryShown(summary);
      // The next job gets a name of its own, so that it replaces nothing.
      output_box_->setText(FromUtf8(context_.startup->FreshOutputPath(*context_.clock)));
      break;
    }
    case JobOutcome::Package::kWriteFailed:
      // Only a journal that recorded every row lets the next start keep them all.
      ShowEndMessage(FromUtf8("数据包没有写成：\n") + path + FromUtf8("\n原因：") +
                     FromUtf8(outcome.write_error) + FromUtf8("\n\n复制好的 ") +
                     QString::number(outcome.copied) +
                     FromUtf8(outcome.journal_write_failures == 0
                                  ? " 个宝贝仍在列表中，任务记录也已保留。"
                                  : " 个宝贝仍在列表中；任务记录没有写全，继续时没有记下的宝贝会"
                                    "重新复制。") +
                     FromUtf8("请用“更改”换一个可以写入的保存路径，或处理好上面的原因后，再点"
                              "“生成数据包”继续。"));
      break;
    case JobOutcome::Package::kNothingCopied:
      ShowEndMessage(FromUtf8(outcome.existing_package_kept
                                  ? "没有复制到任何宝贝，已有的数据包未改动：\n"
                                  : "没有复制到任何宝贝，没有生成数据包：\n") +
                     path + FromUtf8("\n\n下载失败： ") + QString::number(outcome.failed));
      break;
    case JobOutcome::Package::kNotWritten:
      break;
  }
  emit JobIdle();
}

}  // namespace corvane::app
