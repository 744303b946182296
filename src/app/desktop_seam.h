#pragma once

// DesktopSeam is the window program's one door to what a test cannot click through: every modal
// dialog and message box is run through RunModal, every address or file is opened through
// OpenUrl (a written package is shown in its folder through ShowInFolder), and whether the
// desktop has a system tray is asked of SystemTrayAvailable. The program uses the real desktop; a
// test passes its own seam that answers the dialogs (it may fill a file dialog's choice before
// answering) and records what would have been opened. The helpers below give every dialog its
// Chinese button texts before it is run, so that they hold even where Qt's own translation is
// missing. GUI thread only.

#include <QMessageBox>
#include <QString>
#include <QUrl>

class QDialog;
class QFileDialog;
class QWidget;

namespace corvane::app {

class DesktopSeam {
 public:
  virtual ~DesktopSeam() = default;
  // Runs the dialog modally and returns what exec() would: the chosen QMessageBox::StandardButton
  // for a message box, QDialog::Accepted or Rejected for the others.
  virtual int RunModal(QDialog& dialog);
  // Opens an address (or a local file's address) with the desktop's default program; false when
  // nothing could open it.
  virtual bool OpenUrl(const QUrl& url);
  // Shows the file in the desktop's file manager, selected where the system can
  // (ShowFileInFolder); false when nothing could show it.
  virtual bool ShowInFolder(const QString& file_path);
  virtual bool SystemTrayAvailable() const;
};

// Gives the box's standard buttons their Chinese texts: 是, 否, 取消, 确定.
void UseChineseButtons(QMessageBox& box);
// Gives a file dialog Chinese labels and buttons (打开 or 保存, 取消).
void UseChineseLabels(QFileDialog& dialog);

// A message box with one "确定" button, the title and the text, run through the seam. Here and in
// Ask an empty title becomes "Corvane" (Qt would show the program's lower-case name).
void ShowMessage(DesktopSeam& seam, QWidget* parent, const QString& title, const QString& text);
// ShowMessage over the window: parented on it and centred on it as it stands on the screen, so a
// notice opened just after the window appeared is inside it, never where the splash was.
void ShowMessageOver(DesktopSeam& seam, QWidget& window, const QString& title, const QString& text);
// A question with the given buttons (Chinese texts), run through the seam; the button chosen
// (QMessageBox::Cancel, or QMessageBox::No without a Cancel button, when the box was closed).
QMessageBox::StandardButton Ask(DesktopSeam& seam, QWidget* parent, const QString& title,
                                const QString& text, QMessageBox::StandardButtons buttons);
// Opens the address through the seam; when nothing can open it, says so in a "提示" box.
bool OpenOrSay(DesktopSeam& seam, QWidget* parent, const QUrl& url);

}  // namespace corvane::app
