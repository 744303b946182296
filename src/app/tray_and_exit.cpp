/*
 * Ties the window's close button, the tray icon and a 3-second timer together. HandleClose hides
 * the window or asks, depending on whether a tray is available, and a double click on the icon
 * undoes the hiding. The timer trims memory and also polls for the tray, with tray_seen_ holding
 * the last answer. Ending the program is left to the receiver of ExitConfirmed.
 */
#include "app/tray_and_exit.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#include "app/desktop_seam.h"
#include "app/exit_confirmation.h"
#include "app/memory_trim.h"
#include "app/qt_text.h"

namespace corvane::app {

TrayAndExit::TrayAndExit(QWidget* window, DesktopSeam* seam)
    : QObject(window), window_(window), seam_(seam) {
  trim_timer_ = new QTimer(this);
  trim_timer_->setInterval(3000);
  connect(trim_timer_, &QTimer::timeout, this, &TrayAndExit::TrimMemory);
}

void TrayAndExit::InstallTray() {
  if (tray_ != nullptr) {
    tray_->setIcon(window_->windowIcon());
    tray_->setToolTip(window_->windowTitle());
    return;
  }
  tray_ = new QSystemTrayIcon(window_->windowIcon(), this);
  tray_->setToolTip(window_->windowTitle());
  tray_menu_ = new QMenu(FromUtf8("系统菜单"), window_);
  tray_menu_->setObjectName(FromUtf8("系统菜单"));
  QAction* exit = tray_menu_->addAction(FromUtf8("退出程序"));
  connect(exit, &QAction::triggered, this, [this] { ConfirmExit(); });
  tray_->setContextMenu(tray_menu_);
  connect(tray_, &QSystemTrayIcon::activated, this,
          [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::DoubleClick) RestoreWindow();
          });
  tray_->show();
  tray_seen_ = seam_->SystemTrayAvailable();
}

void TrayAndExit::StartMemoryTrimming() { trim_timer_->start(); }

void TrayAndExit::TrimMemory() {
  TrimProcessMemory();
  // When a system tray appears again (the panel restarted), the icon is shown to it anew.
  if (tray_ != nullptr) {
    const bool available = seam_->SystemTrayAvailable();
    // Only the change from absent to present acts: after the answers no, yes, yes the icon is
    // shown anew once, at the first yes.
    if (available && !tray_seen_) {
      tray_->hide();
      tray_->show();
    }
    tray_seen_ = available;
  }
}

bool TrayAndExit::ConfirmExit() {
  ExitConfirmation confirmation(window_);
  if (seam_->RunModal(confirmation) != QDialog::Accepted) return false;
  emit ExitConfirmed();
  return true;
}

void TrayAndExit::HandleClose(QCloseEvent* event) {
  // Ignored before any branch, so Qt never closes the window itself, not even after a confirmed
  // exit; ExitConfirmed drives that.
  event->ignore();
  if (seam_->SystemTrayAvailable()) {
    window_->hide();
    return;
  }
  // Without a tray a hidden window could not be reached again: ask instead.
  ConfirmExit();
}

void TrayAndExit::RestoreWindow() {
  window_->showNormal();
  window_->raise();
  window_->activateWindow();
}

void TrayAndExit::HideTray() {
  if (tray_ != nullptr) tray_->hide();
}

}  // namespace corvane::app
