#pragma once

// CompletionWindow is the summary "复制完成！" a copy job opens when it has written its package:
// the job's total, copied and failed counts, a line for pictures that could not be written when
// there were any, the package's path with "打开文件夹" (the folder shown with the package selected,
// through DesktopSeam::ShowInFolder), and the button "点击查看为什么会失败！" (shown only when a
// line names a failure) that opens the help explaining every failure. Non-modal; the numbers are
// those of the job's end. Window thread only.

#include <QDialog>
#include <QUrl>

namespace corvane {
struct JobOutcome;
}

namespace corvane::app {

class DesktopSeam;

class CompletionWindow : public QDialog {
  Q_OBJECT

 public:
  // `seam` must outlive the window.
  CompletionWindow(const JobOutcome& outcome, QUrl failure_help, DesktopSeam* seam,
                   QWidget* parent = nullptr);
};

}  // namespace corvane::app
