#include "app/desktop_seam.h"

#include <QDesktopServices>
#include <QDialog>
#include <QMessageBox>
#include <QSystemTrayIcon>

namespace corvane::app {

int DesktopSeam::RunModal(QDialog& dialog) { return dialog.exec(); }

bool DesktopSeam::OpenUrl(const QUrl& url) { return QDesktopServices::openUrl(url); }

bool DesktopSeam::SystemTrayAvailable() const { return QSystemTrayIcon::isSystemTrayAvailable(); }

void ShowMessage(DesktopSeam& seam, QWidget* parent, const QString& title, const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, parent);
  seam.RunModal(box);
}

}  // namespace corvane::app
