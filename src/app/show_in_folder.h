#pragma once

// Shows a file in the desktop's file manager: the folder that holds it, with the file selected
// where the system can do that (Windows Explorer's "/select,"); on Linux, where no common way to
// select a file exists, the folder is opened. One form per system (show_in_folder_posix.cpp,
// show_in_folder_win.cpp). GUI thread only; reached through DesktopSeam::ShowInFolder.

#include <QString>

namespace corvane::app {

// False when nothing could be started to show it.
bool ShowFileInFolder(const QString& file_path);

}  // namespace corvane::app
