#include "app/completion_window.h"

#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "app/desktop_seam.h"
#include "app/help_pages.h"
#include "app/qt_text.h"
#include "copyjob/job_outcome.h"

namespace corvane::app {

CompletionWindow::CompletionWindow(const JobOutcome& outcome, QUrl failure_help, DesktopSeam* seam,
                                   QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(FromUtf8("复制完成！"));
  setAttribute(Qt::WA_DeleteOnClose);

  auto* heading = new QLabel(FromUtf8("复制已经完成："), this);
  heading->setGeometry(8, 8, 180, 24);
  QStringList lines;
  // Pictures missing from the package and a journal that failed are named too: the seller must
  // know before importing.
  for (const std::string& line : outcome.SummaryLines()) lines << FromUtf8(line);
  int top = 32;
  for (int i = 0; i < lines.size(); ++i, top += 24) {
    auto* label = new QLabel(lines[i], this);
    label->setObjectName(QStringLiteral("summary_line_%1").arg(i + 1));
    label->setGeometry(40, top, 170, 24);
    label->setAccessibleName(label->text());
  }
  auto* help = new QPushButton(FromUtf8("点击查看为什么会失败！"), this);
  help->setGeometry(36, top + 4, 140, 24);
  help->setAccessibleName(help->text());
  // Shown when one of the lines above names a failure.
  help->setVisible(outcome.AnyFailure());
  connect(help, &QPushButton::clicked, this,
          [this, seam, failure_help] { OpenHelpLink(*seam, this, failure_help); });
  setFixedSize(212, std::max(158, top + 54));
}

}  // namespace corvane::app
