#include "app/package_check_dialog.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent>
#include <filesystem>
#include <system_error>

#include "app/desktop_seam.h"
#include "app/qt_text.h"
#include "base/utf8_path.h"

namespace corvane::app {
namespace {

constexpr char kNoticeTitle[] = "提示";
using State = ItemCheck::State;

QPushButton* Button(const char* caption) {
  auto* button = new QPushButton(FromUtf8(caption));
  button->setObjectName(FromUtf8(caption));
  button->setAccessibleName(button->text());
  return button;
}

QString FromTo(const std::string& before, const std::string& after, bool changed) {
  return changed ? FromUtf8(before + " → " + after) : FromUtf8(before);
}

}  // namespace

PackageCheckDialog::PackageCheckDialog(PackageCheckContext context, QWidget* parent)
    : QDialog(parent), context_(std::move(context)) {
  qRegisterMetaType<CheckOutcome>();
  setObjectName(FromUtf8("检查更新"));
  setWindowTitle(FromUtf8("检查更新"));
  setModal(false);
  auto* column = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  path_ = new QLineEdit;
  path_->setObjectName(FromUtf8("数据包路径"));
  path_->setAccessibleName(FromUtf8("数据包"));
  path_->setReadOnly(true);
  choose_ = Button("选择数据包");
  stop_ = Button("停止");
  top->addWidget(path_, 1);
  top->addWidget(choose_);
  top->addWidget(stop_);
  column->addLayout(top);
  progress_ = new QProgressBar;
  progress_->setObjectName(FromUtf8("检查进度"));
  progress_->setFormat(QStringLiteral("%v/%m"));
  progress_->setRange(0, 1);
  // Below the minimum: empty, with no "0/1", until a check starts (as the job panel's bar).
  progress_->reset();
  column->addWidget(progress_);
  summary_ = new QLabel;
  summary_->setObjectName(FromUtf8("检查摘要"));
  summary_->setWordWrap(true);
  column->addWidget(summary_);
  table_ = new QTableWidget(0, 7);
  table_->setObjectName(FromUtf8("变动表"));
  table_->setHorizontalHeaderLabels({FromUtf8("序号"), FromUtf8("宝贝名称"), FromUtf8("变动"),
                                     FromUtf8("价格"), FromUtf8("库存"), FromUtf8("SKU"),
                                     FromUtf8("说明")});
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->horizontalHeader()->setStretchLastSection(true);
  column->addWidget(table_, 1);
  auto* bottom = new QHBoxLayout;
  update_ = Button("生成更新数据包");
  report_ = Button("导出报告");
  bottom->addStretch(1);
  bottom->addWidget(update_);
  bottom->addWidget(report_);
  column->addLayout(bottom);
  resize(900, 520);

  connect(choose_, &QPushButton::clicked, this, &PackageCheckDialog::ChoosePackage);
  connect(stop_, &QPushButton::clicked, this, &PackageCheckDialog::StopCheck);
  connect(update_, &QPushButton::clicked, this, &PackageCheckDialog::WriteUpdatedPackage);
  connect(report_, &QPushButton::clicked, this, &PackageCheckDialog::ExportReport);
  connect(this, &PackageCheckDialog::EndReported, this, &PackageCheckDialog::CheckEnded,
          Qt::QueuedConnection);
  connect(&write_, &QFutureWatcher<CheckWriteResult>::finished, this,
          &PackageCheckDialog::WriteEnded);
  progress_timer_ = new QTimer(this);
  progress_timer_->setInterval(200);
  connect(progress_timer_, &QTimer::timeout, this, &PackageCheckDialog::UpdateProgress);
  ShowState();
}

PackageCheckDialog::~PackageCheckDialog() {
  // The job reports to this dialog; it goes first. A write in progress finishes on its own.
  job_.reset();
  write_.waitForFinished();
}

void PackageCheckDialog::ShowState() {
  const bool writing = write_.isRunning();
  choose_->setEnabled(!checking_ && !writing);
  stop_->setEnabled(checking_);
  const bool finished = outcome_ && outcome_->ending == CheckOutcome::Ending::kFinished;
  update_->setEnabled(!checking_ && !writing && finished);
  report_->setEnabled(!checking_ && !writing && outcome_.has_value());
}

void PackageCheckDialog::UpdateProgress() {
  if (!job_) return;
  progress_->setRange(0, std::max(1, job_->TotalCount()));
  progress_->setValue(std::min(job_->DoneCount(), job_->TotalCount()));
}

void PackageCheckDialog::ChoosePackage() {
  if (checking_) return;
  QFileDialog dialog(this, FromUtf8("选择数据包"), QString(), FromUtf8("逗号分隔符文件(*.csv)"));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  UseChineseLabels(dialog);
  if (context_.seam->RunModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return;
  }
  StartCheck(PathToUtf8(PathFromQt(dialog.selectedFiles().first())));
}

void PackageCheckDialog::StartCheck(const std::string& package_path) {
  job_ = std::make_unique<CheckJob>(context_.environment());
  const int generation = ++generation_;
  // Called on the job's thread: the whole outcome goes to the window thread, queued.
  job_->set_on_end(
      [this, generation](const CheckOutcome& outcome) { emit EndReported(generation, outcome); });
  // Takes the package's lock only: the package is read on the job's thread.
  const CheckStart start = job_->Start(package_path);
  if (start.kind != CheckStart::Kind::kStarted) {
    ShowMessage(*context_.seam, this, FromUtf8(kNoticeTitle), FromUtf8(start.message));
    return;
  }
  path_->setText(FromUtf8(package_path));
  summary_->setText(FromUtf8("正在检查…"));
  checking_ = true;
  UpdateProgress();
  progress_timer_->start();
  ShowState();
}

void PackageCheckDialog::StopCheck() {
  if (checking_ && job_) job_->RequestStop();
  stop_->setEnabled(false);
}

void PackageCheckDialog::CheckEnded(int generation, const CheckOutcome& outcome) {
  if (generation != generation_) return;
  progress_timer_->stop();
  UpdateProgress();
  checking_ = false;
  if (outcome.ending == CheckOutcome::Ending::kRefused ||
      outcome.ending == CheckOutcome::Ending::kEmpty) {
    // Nothing was checked: the last check's table stays as it was.
    path_->setText(outcome_ ? FromUtf8(outcome_->package_path) : QString());
    summary_->setText(outcome_ ? FromUtf8(outcome_->SummaryLine()) : QString());
    ShowState();
    QString text = FromUtf8(outcome.ending == CheckOutcome::Ending::kRefused ? outcome.refusal
                                                                             : "数据包中没有宝贝");
    for (size_t i = 0; i < outcome.problems.size() && i < 10; ++i) {
      text += FromUtf8("\n第 " + std::to_string(outcome.problems[i].line) + " 行：" +
                       outcome.problems[i].reason);
    }
    ShowMessage(*context_.seam, this, FromUtf8(kNoticeTitle), text);
    emit CheckShown();
    return;
  }
  outcome_ = outcome;
  summary_->setText(FromUtf8(outcome.SummaryLine()));
  FillTable();
  ShowState();
  emit CheckShown();
}

void PackageCheckDialog::FillTable() {
  table_->setRowCount(0);
  const QColor changed_colour(255, 243, 160);
  const QColor gone_colour(255, 200, 200);
  for (const ItemCheck& item : outcome_->items) {
    if (item.state == State::kUnchanged) continue;
    const int row = table_->rowCount();
    table_->insertRow(row);
    const ItemChanges& c = item.changes;
    const bool changed = item.state == State::kChanged;
    const auto set = [&](int column, const QString& text, bool marked) {
      auto* cell = new QTableWidgetItem(text);
      if (marked)
        cell->setBackground(item.state == State::kTakenDown ? gone_colour : changed_colour);
      table_->setItem(row, column, cell);
    };
    set(0, QString::number(item.index), false);
    set(1, FromUtf8(item.title), false);
    set(2, FromUtf8(ChangeKinds(item)), item.state != State::kNotChecked);
    set(3, changed ? FromTo(c.price_before, c.price_after, c.price_changed) : QString(),
        changed && c.price_changed);
    set(4, changed ? FromTo(c.num_before, c.num_after, c.num_changed) : QString(),
        changed && c.num_changed);
    set(5, changed ? FromUtf8(DescribeSkuChanges(c)) : QString(), changed && c.sku_change());
    set(6,
        FromUtf8(item.state == State::kFailed ? item.failure
                 : changed && c.title_changed ? "标题 → " + c.title_after
                                              : std::string()),
        changed && c.title_changed);
  }
}

std::optional<std::string> PackageCheckDialog::ChooseTarget(const char* title, const char* filter,
                                                            const char* suffix, bool* replace) {
  QFileDialog dialog(this, FromUtf8(title), QString(), FromUtf8(filter));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix(FromUtf8(suffix));
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  UseChineseLabels(dialog);
  if (context_.seam->RunModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return std::nullopt;
  }
  const std::filesystem::path path = PathFromQt(dialog.selectedFiles().first());
  std::error_code ec;
  *replace = false;
  if (std::filesystem::exists(path, ec)) {
    if (Ask(*context_.seam, this, FromUtf8(kNoticeTitle),
            FromUtf8("文件已经存在：\n") + QtFromPath(path) +
                FromUtf8("\n\n点< 是 >---替换它\n点< 否 >---不写，返回"),
            QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
      return std::nullopt;
    }
    *replace = true;
  }
  return PathToUtf8(path);
}

void PackageCheckDialog::WriteUpdatedPackage() {
  if (!outcome_ || write_.isRunning()) return;
  bool replace = false;
  const std::optional<std::string> path =
      ChooseTarget("生成更新数据包", "逗号分隔符文件(*.csv)", "csv", &replace);
  if (!path) return;
  const CopyJobEnvironment environment = context_.environment();
  write_.setFuture(QtConcurrent::run([outcome = *outcome_, target = *path, replace,
                                      log = environment.log, clock = environment.clock] {
    const PackageUpdateResult result =
        corvane::WriteUpdatedPackage(outcome, {target, replace}, *log, *clock);
    CheckWriteResult written;
    written.ok = result.ok();
    if (!result.written) {
      written.message = FromUtf8(result.error);
      return written;
    }
    const std::string counts = std::to_string(result.rows) + " 行，更新 " +
                               std::to_string(result.updated) + " 行，放入仓库 " +
                               std::to_string(result.warehoused) + " 行";
    if (result.ok()) {
      written.message = FromUtf8("更新数据包已生成：" + target + "\n" + counts);
      return written;
    }
    // The rows are written but pictures they name are missing: it does not import whole.
    written.message = FromUtf8("更新数据包缺少 " + std::to_string(result.picture_failures.size()) +
                               " 张图片：" + target + "\n" + counts);
    for (const std::string& failure : result.picture_failures) {
      written.message += FromUtf8("\n图片无法放入更新数据包：" + failure);
    }
    return written;
  }));
  ShowState();
}

void PackageCheckDialog::ExportReport() {
  if (!outcome_ || write_.isRunning()) return;
  bool replace = false;
  const std::optional<std::string> path =
      ChooseTarget("导出报告", "Excel 表格(*.xlsx);;逗号分隔符文件(*.csv)", "xlsx", &replace);
  if (!path) return;
  const CopyJobEnvironment environment = context_.environment();
  write_.setFuture(QtConcurrent::run([outcome = *outcome_, target = *path, log = environment.log,
                                      clock = environment.clock] {
    CheckWriteResult written;
    std::string error;
    written.ok = WriteCheckReport(outcome, target, *log, *clock, &error);
    written.message =
        FromUtf8(written.ok ? "报告已导出：" + target : "报告写入失败：" + target + "：" + error);
    return written;
  }));
  ShowState();
}

void PackageCheckDialog::WriteEnded() {
  const CheckWriteResult result = write_.result();
  ShowState();
  ShowMessage(*context_.seam, this, FromUtf8(kNoticeTitle), result.message);
  emit WriteShown();
}

}  // namespace corvane::app
