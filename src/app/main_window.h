#pragma once

// MainWindow is the window "Corvane V3.21": the banner with the navigation bar, the banner
// strip, the four pages ("开始", "采集", "配置", "帮助") and the sliders of the skin tint. It
// composes the panels that do the work — the collect panel (addresses, output path, the list and
// its commands), the job panel (the copy job's buttons, progress and end), the settings page and
// the tray and exit controller — and keeps the banner in step with the page shown: the selected
// tab always stands for the page in view. Start-up (StartupSequence) calls the set-up steps below
// in their order. Window thread only.

#include <QWidget>
#include <optional>
#include <string>

#include "api/credentials.h"
#include "app/banner_strip.h"
#include "app/demo_marketplace.h"
#include "base/activity_log.h"
#include "collect/address_mode.h"
#include "collect/item_list.h"
#include "ui/skin_tint.h"

class QSlider;
class QSystemTrayIcon;
class QTabWidget;

namespace corvane {
class Clock;
class CopyJob;
class Session;
class Startup;
}  // namespace corvane

namespace corvane::ui {
class NavigationBar;
class SkinEngine;
}  // namespace corvane::ui

namespace corvane::app {

class CollectPanel;
class DesktopSeam;
class JobPanel;
class LogBox;
class SettingsPageWidget;
class TrayAndExit;
class UnfinishedJobOffer;

// What the window works with and does not own; everything must outlive it.
struct WindowContext {
  Session* session = nullptr;         // the list, the log, the mode, the collector, job set-up
  Startup* startup = nullptr;         // home, options file, settings store, services
  const Clock* clock = nullptr;       // time stamps and the default output path
  DesktopSeam* seam = nullptr;        // dialogs, opened addresses, the tray's presence
  ui::SkinEngine* skin = nullptr;     // where the skin calls go
  std::optional<DemoAddresses> demo;  // set in demo mode: addresses the simulator serves
};

class MainWindow : public QWidget {
  Q_OBJECT

 public:
  explicit MainWindow(WindowContext context, QWidget* parent = nullptr);
  ~MainWindow() override;

  // Start-up steps, called in this order by StartupSequence.
  void ApplyStartupSkin();
  void SetCredentials(CredentialList credentials);
  void ShowStartBanner();
  void SetDefaultOutputPath();
  void ApplyStartupSizes();
  void DetachSkinFromBanner();
  void CreateNavigationBar();
  void LoadSettingsPage();
  void InstallTray();
  // Shows the collect page with no mode chosen; no tab stands for it, so none is selected.
  void ShowCollectPageWithoutMode();
  void StartMemoryTrimming();
  // After the window shows: restores the kept list and offers the unfinished jobs of the package
  // folder (off the window thread; the questions come when they are found).
  void RestoreWork();

  AddressMode address_mode() const;
  ItemList& list();
  ActivityLog& log();
  CopyJob* job() const;
  ui::NavigationBar* navigation_bar() const { return nav_; }
  CollectPanel* collect_panel() const { return collect_panel_; }
  JobPanel* job_panel() const { return job_panel_; }
  TrayAndExit* tray_and_exit() const { return tray_and_exit_; }
  QSystemTrayIcon* tray() const;
  CredentialList credentials() const;
  Page current_page() const;

 signals:
  // "确 定" of the exit confirmation: the program ends (any job was stopped without writing).
  void ExitRequested();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QWidget* BuildBannerHost();
  QWidget* BuildStartPage();
  QWidget* BuildHelpPage();
  void BuildSliders();
  // The navigation bar's click handler.
  void TabClicked(int tab_number);
  void ShowPage(Page page);
  // Selects the tab that stands for the page in view (none for the collect page without a
  // mode), without calling anybody.
  void SelectTabOfPage();
  void ExitProgram();
  void LogDemoAddresses();

  WindowContext context_;
  ui::SkinTint tint_;

  QWidget* banner_host_ = nullptr;  // "透明标签3"
  ui::NavigationBar* nav_ = nullptr;
  BannerStrip* strip_ = nullptr;   // "画板8"
  QTabWidget* pages_ = nullptr;    // "高级选择夹1"
  QWidget* status_bar_ = nullptr;  // "状态条1"
  QSlider* sliders_[3] = {};
  CollectPanel* collect_panel_ = nullptr;
  JobPanel* job_panel_ = nullptr;
  LogBox* log_box_ = nullptr;  // "编辑框2"
  SettingsPageWidget* settings_page_ = nullptr;
  TrayAndExit* tray_and_exit_ = nullptr;
  UnfinishedJobOffer* offer_ = nullptr;
};

}  // namespace corvane::app
