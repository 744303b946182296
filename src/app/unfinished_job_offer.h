#pragma once

// UnfinishedJobOffer brings back what a killed or crashed window was doing. Once the window
// shows, it restores the list the last run kept (Session::KeepList) and looks for the journals of
// unfinished jobs in the package folder and wherever the session remembers one
// (Session::unfinished_paths) — both off the window thread, since either may read a large file.
// Back on the window thread it offers each job in turn ("发现未完成的任务…，已完成 N
// 个宝贝，是否继续？"); 是 puts the job's entries back into the list and says so in the log, and
// Accepted hands the package path to the window, whose next "生成数据包" continues the job. The
// offer ends at the first 是 (the window has one output path) or after the last job. Window
// thread only.

#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <filesystem>
#include <vector>

#include "copyjob/unfinished_jobs.h"

class QWidget;

namespace corvane {
class Session;
}

namespace corvane::app {

class DesktopSeam;

class UnfinishedJobOffer : public QObject {
  Q_OBJECT

 public:
  // All must outlive the offer; `window` is the parent of the questions (and of the offer).
  UnfinishedJobOffer(Session* session, DesktopSeam* seam, QWidget* window);
  ~UnfinishedJobOffer() override;

  // Starts restoring and looking in the folder; returns at once.
  void Start(const std::filesystem::path& package_folder);

 signals:
  // The seller chose to continue the job of this package.
  void Accepted(const QString& package_path);
  // Every job found was offered (or none was found).
  void Finished();

 private:
  void Found();

  Session* session_;
  DesktopSeam* seam_;
  QWidget* window_;
  QFutureWatcher<std::vector<UnfinishedJob>> search_;
};

}  // namespace corvane::app
