// The Windows form of app/show_in_folder.h (show_in_folder_posix.cpp is the Linux form).

#include <QDir>
#include <QProcess>

#include "app/show_in_folder.h"

namespace corvane::app {

bool ShowFileInFolder(const QString& file_path) {
  // Explorer takes "/select," and the path as one argument of its own form: the path quoted
  // after the comma, which QProcess's own quoting of the whole argument would break.
  QProcess explorer;
  explorer.setProgram(QStringLiteral("explorer.exe"));
  explorer.setNativeArguments(QStringLiteral("/select,\"") + QDir::toNativeSeparators(file_path) +
                              QStringLiteral("\""));
  return explorer.startDetached();
}

}  // namespace corvane::app
