#include "app/completion_window.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "app/desktop_seam.h"
#include "app/help_pages.h"
#include "app/qt_text.h"
#include "copyjob/job_outcome.h"

namespace corvane::app {
namespace {

// Wide enough for the lines and a package path of an ordinary length; a longer one is shortened
// in its middle and shown whole in its tool tip.
constexpr int kWidth = 360;

}  // namespace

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
    label->setGeometry(40, top, kWidth - 48, 24);
    label->setAccessibleName(label->text());
  }
  // Where the package went, and a way to it: a seller who did not choose the path still finds it.
  const QString package = QDir::toNativeSeparators(FromUtf8(outcome.package_path));
  auto* where = new QLabel(this);
  where->setObjectName(QStringLiteral("summary_package"));
  where->setGeometry(16, top + 4, kWidth - 32, 24);
  where->setText(FromUtf8("数据包：") +
                 where->fontMetrics().elidedText(package, Qt::ElideMiddle, kWidth - 90));
  where->setToolTip(package);
  where->setAccessibleName(FromUtf8("数据包：") + package);
  where->setTextInteractionFlags(Qt::TextSelectableByMouse);
  top += 32;
  auto* open_folder = new QPushButton(FromUtf8("打开文件夹"), this);
  open_folder->setObjectName(QStringLiteral("打开文件夹"));
  open_folder->setGeometry(16, top, 110, 24);
  open_folder->setAccessibleName(open_folder->text());
  connect(open_folder, &QPushButton::clicked, this, [this, seam, package] {
    if (!seam->ShowInFolder(package)) {
      ShowMessage(*seam, this, FromUtf8("提示"),
                  FromUtf8("无法打开文件夹：") + QFileInfo(package).absolutePath());
    }
  });
  auto* help = new QPushButton(FromUtf8("点击查看为什么会失败！"), this);
  help->setGeometry(136, top, 160, 24);
  help->setObjectName(QStringLiteral("失败原因"));
  help->setAccessibleName(help->text());
  // Shown when one of the lines above names a failure.
  help->setVisible(outcome.AnyFailure());
  connect(help, &QPushButton::clicked, this,
          [this, seam, failure_help] { OpenHelpLink(*seam, this, failure_help); });
  setFixedSize(kWidth, std::max(158, top + 40));
}

}  // namespace corvane::app
