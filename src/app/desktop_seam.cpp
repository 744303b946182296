#include "app/desktop_seam.h"

#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QPushButton>
#include <QSystemTrayIcon>

#include "app/show_in_folder.h"

namespace corvane::app {

int DesktopSeam::RunModal(QDialog& dialog) { return dialog.exec(); }

bool DesktopSeam::OpenUrl(const QUrl& url) { return QDesktopServices::openUrl(url); }

bool DesktopSeam::ShowInFolder(const QString& file_path) { return ShowFileInFolder(file_path); }

bool DesktopSeam::SystemTrayAvailable() const { return QSystemTrayIcon::isSystemTrayAvailable(); }

void UseChineseButtons(QMessageBox& box) {
  static const struct {
    QMessageBox::StandardButton button;
    const char* text;
  } kTexts[] = {{QMessageBox::Yes, "是"},
                {QMessageBox::No, "否"},
                {QMessageBox::Cancel, "取消"},
                {QMessageBox::Ok, "确定"}};
  for (const auto& entry : kTexts) {
    // button() returns null for a standard button the box does not have, so one table serves any
    // combination. Buttons added after this call keep their own text.
    if (QAbstractButton* button = box.button(entry.button)) {
      button->setText(QString::fromUtf8(entry.text));
    }
  }
}

void UseChineseLabels(QFileDialog& dialog) {
  // The accept button's text depends on the mode, so the dialog's accept mode must be set before
  // this call.
  const bool save = dialog.acceptMode() == QFileDialog::AcceptSave;
  dialog.setLabelText(QFileDialog::LookIn, QString::fromUtf8("查找范围："));
  dialog.setLabelText(QFileDialog::FileName, QString::fromUtf8("文件名："));
  dialog.setLabelText(QFileDialog::FileType, QString::fromUtf8("文件类型："));
  dialog.setLabelText(QFileDialog::Accept, QString::fromUtf8(save ? "保存" : "打开"));
  dialog.setLabelText(QFileDialog::Reject, QString::fromUtf8("取消"));
}

namespace {

// A box without a title of its own would show the program's lower-case name.
QString TitleOrName(const QString& title) {
  return title.isEmpty() ? QStringLiteral("Corvane") : title;
}

}  // namespace

void ShowMessage(DesktopSeam& seam, QWidget* parent, const QString& title, const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, TitleOrName(title), text, QMessageBox::Ok, parent);
  UseChineseButtons(box);
  seam.RunModal(box);
}

void ShowMessageOver(DesktopSeam& seam, QWidget& window, const QString& title,
                     const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, TitleOrName(title), text, QMessageBox::Ok, &window);
  UseChineseButtons(box);
  box.adjustSize();
  box.move(window.frameGeometry().center() - box.rect().center());
  seam.RunModal(box);
}

QMessageBox::StandardButton Ask(DesktopSeam& seam, QWidget* parent, const QString& title,
                                const QString& text, QMessageBox::StandardButtons buttons) {
  QMessageBox box(QMessageBox::Question, TitleOrName(title), text, buttons, parent);
  UseChineseButtons(box);
  const int answer = seam.RunModal(box);
  if (answer == QMessageBox::Yes || answer == QMessageBox::No ||
      (answer == QMessageBox::Cancel && buttons.testFlag(QMessageBox::Cancel))) {
    return static_cast<QMessageBox::StandardButton>(answer);
  }
  return buttons.testFlag(QMessageBox::Cancel) ? QMessageBox::Cancel : QMessageBox::No;
}

bool OpenOrSay(DesktopSeam& seam, QWidget* parent, const QUrl& url) {
  // The checks come first, so an invalid or empty address never reaches the desktop and goes
  // straight to the message.
  if (url.isValid() && !url.isEmpty() && seam.OpenUrl(url)) return true;
  const QString shown =
      url.isLocalFile() ? QDir::toNativeSeparators(url.toLocalFile()) : url.toString();
  ShowMessage(seam, parent, QString::fromUtf8("提示"),
              QString::fromUtf8("无法打开：") + shown +
                  QString::fromUtf8("\n\n系统中没有能打开它的程序，或者地址不正确。"));
  return false;
}

}  // namespace corvane::app
