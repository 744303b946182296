#pragma once

// Qt's own texts (the buttons of standard dialogs, the file dialog, the context menus of text
// boxes) in Chinese: installs Qt's translation "qtbase_zh_CN" from Qt's translations folder.
// The window's dialogs set their button texts themselves as well, so they read Chinese even
// where the translation is not installed. Call once on the GUI thread after the application
// object exists.

class QCoreApplication;

namespace corvane::app {

// True when the translation was found and installed.
bool InstallChineseQtTexts(QCoreApplication& application);

}  // namespace corvane::app
