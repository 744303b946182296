// The POSIX form of app/show_in_folder.h (show_in_folder_win.cpp is the Windows form).

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#include "app/show_in_folder.h"

namespace corvane::app {

bool ShowFileInFolder(const QString& file_path) {
  // File managers differ in how (and whether) they select a file: the folder is opened.
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(file_path).absolutePath()));
}

}  // namespace corvane::app
