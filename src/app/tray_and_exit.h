#pragma once

// TrayAndExit keeps the main window reachable and decides how the program ends: the tray icon
// with its tip and its menu "系统菜单" ("退出程序"), the double click that brings the window
// back, the close button (hide while a tray shows the icon, otherwise the exit question), the
// exit confirmation "退出程序？" and the memory trimming timer, which also shows the icon anew
// when a tray appears again. It says ExitConfirmed after "确 定"; the window ends its jobs and
// the program. Window thread only.

#include <QObject>

class QCloseEvent;
class QMenu;
class QSystemTrayIcon;
class QTimer;
class QWidget;

namespace corvane::app {

class DesktopSeam;

class TrayAndExit : public QObject {
  Q_OBJECT

 public:
  // `window` is the main window (also the parent); `seam` must outlive this.
  TrayAndExit(QWidget* window, DesktopSeam* seam);

  // Installs the tray icon with the window's title as tip; a second call updates icon and tip.
  void InstallTray();
  // Starts the memory trimming timer (every 3000 ms).
  void StartMemoryTrimming();
  // Opens the exit confirmation; true (and ExitConfirmed) when "确 定" was chosen.
  bool ConfirmExit();
  // The main window's close request: hidden while a tray can bring it back, else the exit
  // question. The window itself is never closed.
  void HandleClose(QCloseEvent* event);
  // Shows the window again in its normal state (the tray icon's double click).
  void RestoreWindow();
  // Takes the tray icon away (the program ends).
  void HideTray();

  QSystemTrayIcon* tray() const { return tray_; }

 signals:
  void ExitConfirmed();

 private:
  void TrimMemory();

  QWidget* window_;
  DesktopSeam* seam_;
  QSystemTrayIcon* tray_ = nullptr;
  QMenu* tray_menu_ = nullptr;  // "系统菜单"
  bool tray_seen_ = false;
  QTimer* trim_timer_ = nullptr;
};

}  // namespace corvane::app
