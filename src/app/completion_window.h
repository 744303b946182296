#pragma once

// CompletionWindow is the summary "复制完成！" a copy job opens when it has written its package:
// the job's total, copied and failed counts, and the button "点击查看为什么会失败！" (shown only
// when something failed) that opens the configured failure help address. Non-modal; the
// numbers are those of the moment it opened. Window thread only.

#include <QDialog>
#include <QUrl>

namespace corvane {
struct CompletionSummary;
}

namespace corvane::app {

class DesktopSeam;

class CompletionWindow : public QDialog {
  Q_OBJECT

 public:
  // `seam` must outlive the window.
  CompletionWindow(const CompletionSummary& summary, QUrl failure_help, DesktopSeam* seam,
                   QWidget* parent = nullptr);
};

}  // namespace corvane::app
