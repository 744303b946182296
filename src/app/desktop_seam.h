#pragma once

// DesktopSeam is the window program's one door to what a test cannot click through: every modal
// dialog and message box is run through RunModal, every address or file is opened through
// OpenUrl, and whether the desktop has a system tray is asked of SystemTrayAvailable. The
// program uses the real desktop; a test passes its own seam that answers the dialogs (it may
// fill a file dialog's choice before answering) and records what would have been opened.
// GUI thread only.

#include <QString>
#include <QUrl>

class QDialog;
class QMessageBox;
class QWidget;

namespace corvane::app {

class DesktopSeam {
 public:
  virtual ~DesktopSeam() = default;
  // Runs the dialog modally and returns what exec() would: the chosen QMessageBox::StandardButton
  // for a message box, QDialog::Accepted or Rejected for the others.
  virtual int RunModal(QDialog& dialog);
  // Opens an address (or a local file's address) with the desktop's default program.
  virtual bool OpenUrl(const QUrl& url);
  virtual bool SystemTrayAvailable() const;
};

// A message box with one OK button, the title and the text, run through the seam.
void ShowMessage(DesktopSeam& seam, QWidget* parent, const QString& title, const QString& text);

}  // namespace corvane::app
