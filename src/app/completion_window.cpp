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
  for (const std::string& line : outcome.Summary().Lines()) lines << FromUtf8(line);
  // Pictures the package names but that are not on disk: the seller must know before importing.
  if (outcome.failed_picture_writes > 0) {
    lines << FromUtf8("图片写入失败： ") + QString::number(outcome.failed_picture_writes);
  }
  // The log says why; a journal left behind would offer this finished job again.
  if (outcome.journal_write_failures > 0) {
    lines << FromUtf8("任务记录写入失败： ") + QString::number(outcome.journal_write_failures);
  }
  if (outcome.journal_left) lines << FromUtf8("任务记录未能删除");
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
  help->setVisible(outcome.failed > 0 || outcome.failed_picture_writes > 0);
  connect(help, &QPushButton::clicked, this,
          [this, seam, failure_help] { OpenHelpLink(*seam, this, failure_help); });
  setFixedSize(212, std::max(158, top + 54));
}

}  // namespace corvane::app
