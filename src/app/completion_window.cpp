#include "app/completion_window.h"

#include <QLabel>
#include <QPushButton>

#include "app/desktop_seam.h"
#include "app/help_pages.h"
#include "copyjob/copy_job.h"

namespace corvane::app {

CompletionWindow::CompletionWindow(const CompletionSummary& summary, QUrl failure_help,
                                   DesktopSeam* seam, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(QString::fromUtf8("复制完成！"));
  setFixedSize(212, 158);
  setAttribute(Qt::WA_DeleteOnClose);

  auto* heading = new QLabel(QString::fromUtf8("复制已经完成："), this);
  heading->setGeometry(8, 8, 180, 24);
  const std::array<std::string, 3> lines = summary.Lines();
  for (int i = 0; i < 3; ++i) {
    auto* label = new QLabel(QString::fromStdString(lines[i]), this);
    label->setObjectName(QStringLiteral("summary_line_%1").arg(i + 1));
    label->setGeometry(40, 32 + 24 * i, 170, 24);
    label->setAccessibleName(label->text());
  }
  auto* help = new QPushButton(QString::fromUtf8("点击查看为什么会失败！"), this);
  help->setGeometry(36, 108, 140, 24);
  help->setAccessibleName(help->text());
  help->setVisible(summary.show_failure_help());
  connect(help, &QPushButton::clicked, this,
          [this, seam, failure_help] { OpenHelpLink(*seam, this, failure_help); });
}

}  // namespace corvane::app
