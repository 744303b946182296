#pragma once

// PackageCheckDialog is the window's "检查更新": the seller chooses a package Corvane wrote, the
// check runs (CheckJob, off the window thread, with a progress bar and "停止"), and a table shows
// what changed (old → new, "已下架" marked) with "生成更新数据包" and "导出报告", which write on a
// pool thread (check_output.h). The check's end reaches the window thread as one queued value;
// the dialog words it and never derives it again. Opened from the copy job's side of the collect
// page; not modal, so the window goes on. Window thread only.

#include <QDialog>
#include <QFutureWatcher>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "copyjob/check_job.h"
#include "copyjob/check_output.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTimer;

namespace corvane::app {

class DesktopSeam;

struct PackageCheckContext {
  DesktopSeam* seam = nullptr;
  // The environment a check works with (settings, log, credentials, services, clock).
  std::function<CopyJobEnvironment()> environment;
};

// What a write on the pool thread came to, for the window thread to word.
struct CheckWriteResult {
  bool ok = false;
  QString message;
};

class PackageCheckDialog : public QDialog {
  Q_OBJECT

 public:
  explicit PackageCheckDialog(PackageCheckContext context, QWidget* parent = nullptr);
  // A running check is stopped and its threads joined.
  ~PackageCheckDialog() override;

  // The outcome of the last check, once it reached the window.
  const std::optional<CheckOutcome>& outcome() const { return outcome_; }
  bool checking() const { return checking_; }

 signals:
  // Emitted on the job's thread with the check's generation; queued to the window thread.
  void EndReported(int generation, const corvane::CheckOutcome& outcome);
  // The table shows the outcome of a check.
  void CheckShown();
  // A write on the pool thread was worded.
  void WriteShown();

 private:
  void ChoosePackage();
  void StartCheck(const std::string& package_path);
  void StopCheck();
  void CheckEnded(int generation, const CheckOutcome& outcome);
  void FillTable();
  // A file to write, chosen through the seam; an existing one only after "是". Empty = none.
  std::optional<std::string> ChooseTarget(const char* title, const char* filter, const char* suffix,
                                          bool* replace);
  void WriteUpdatedPackage();
  void ExportReport();
  void WriteEnded();
  void ShowState();
  void UpdateProgress();

  PackageCheckContext context_;
  std::unique_ptr<CheckJob> job_;
  int generation_ = 0;
  bool checking_ = false;
  std::optional<CheckOutcome> outcome_;
  QFutureWatcher<CheckWriteResult> write_;

  QLineEdit* path_ = nullptr;
  QPushButton* choose_ = nullptr;
  QPushButton* stop_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QLabel* summary_ = nullptr;
  QTableWidget* table_ = nullptr;
  QPushButton* update_ = nullptr;
  QPushButton* report_ = nullptr;
  QTimer* progress_timer_ = nullptr;
};

}  // namespace corvane::app

Q_DECLARE_METATYPE(corvane::CheckOutcome)
