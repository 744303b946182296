#pragma once

// MainWindow is the window "Corvane V3.21": the banner with the navigation bar, the mode
// description strip, the four pages ("开始", "采集", "配置", "帮助"), the tray icon and the
// exit handling. It is thin: a click becomes a call on a core object (the item list, the
// collector, the copy job, the settings store) and what those report comes back through queued
// calls, so the window thread never waits for the network or for a worker. Start-up
// (StartupSequence) calls the set-up steps below in their order. Window thread only.

#include <QPointer>
#include <QWidget>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "api/credentials.h"
#include "app/demo_marketplace.h"
#include "base/activity_log.h"
#include "collect/address_mode.h"
#include "collect/item_collector.h"
#include "collect/item_list.h"
#include "collect/list_commands.h"
#include "ui/skin_tint.h"

class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QSlider;
class QSystemTrayIcon;
class QTabWidget;
class QTableView;
class QTextBrowser;
class QTimer;

namespace corvane {
class Clock;
class CopyJob;
class Startup;
struct CompletionSummary;
}  // namespace corvane

namespace corvane::ui {
class NavigationBar;
class SkinEngine;
}  // namespace corvane::ui

namespace corvane::app {

class DesktopSeam;
class ItemListModel;
class LogBox;
class SettingsPageWidget;

// What the window works with and does not own; everything must outlive it.
struct WindowContext {
  Startup* startup = nullptr;         // home, options file, settings store, services
  const Clock* clock = nullptr;       // time stamps and the default output path
  DesktopSeam* seam = nullptr;        // dialogs, opened addresses, the tray's presence
  ui::SkinEngine* skin = nullptr;     // where the skin calls go
  std::optional<DemoAddresses> demo;  // set in demo mode: addresses the simulator serves
};

class MainWindow : public QWidget {
  Q_OBJECT

 public:
  // The pages of the main tab control, in order.
  enum Page { kStartPage = 0, kCollectPage = 1, kSettingsPage = 2, kHelpPage = 3 };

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
  void SelectPage(Page page);
  void StartMemoryTrimming();

  // The navigation bar's click handler (1-based tab number).
  void NavigationClick(int tab);
  // The address box's left-button-down and focus-lost handlers.
  void AddressBoxClicked();
  void AddressBoxLeft();

  // The list panel's and the job's commands.
  void AddToList();
  void ChangeOutputFile();
  void DeleteSelected();
  void ClearList();
  void ImportList();
  void ExportList();
  void OpenInSpreadsheet();
  void StartJob();
  void PauseOrResume();
  void StopJob();

  // The popup menu "列表菜单" of the list, owned by the window until the next one is made.
  QMenu* ListMenu();

  // Opens the exit confirmation; true when "确 定" ended the program.
  bool ConfirmExit();
  // Shows the window again in its normal state (the tray icon's double click).
  void RestoreFromTray();

  AddressMode address_mode() const { return mode_.Get(); }
  ItemList& list() { return list_; }
  ActivityLog& log() { return log_; }
  CopyJob* job() { return job_.get(); }
  // What the last "添加到列表" started; ready once its pages have been read.
  const std::shared_future<AddOutcome>& last_add() const { return last_add_; }
  ui::NavigationBar* navigation_bar() { return nav_; }
  QSystemTrayIcon* tray() { return tray_; }
  const CredentialList& credentials() const { return credentials_; }
  int current_page() const;

 signals:
  // "确 定" of the exit confirmation: the program ends (any job was stopped without writing).
  void ExitRequested();
  // A copy job ended (with or without a package) and the buttons are back to idle.
  void JobIdle();
  // The completion summary opened.
  void SummaryShown(QWidget* summary);
  // Emitted on the job's threads; queued to the window thread.
  void JobFinishedOnWorker(int total, int success, int failure);
  void JobEndedOnWorker(int generation);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* BuildBanner();
  QWidget* BuildStartPage();
  QWidget* BuildCollectPage();
  QWidget* BuildHelpPage();
  QTextBrowser* HelpBrowser(const QString& resource);
  void BuildSliders();
  void ShowBannerPicture(int tab);
  void ShowListMenu(const QPoint& at);
  // The list file "导入列表" reads or "导出列表" writes; nullopt when the dialog was cancelled.
  std::optional<std::filesystem::path> ChooseListFile(bool save);
  void ShowOutcome(const ListCommandOutcome& outcome);
  // The view's selection and focus go to the list; the list's come back to the view.
  void SelectionToList();
  void SelectionFromList();
  void UpdateCount();
  void SetIdleButtons();
  void SetRunningButtons();
  void UpdateProgress();
  void JobFinished(const CompletionSummary& summary);
  void JobEnded(int generation);
  void TrimMemory();
  void ExitProgram();
  void LogDemoAddresses();
  std::string CurrentCell(int column) const;

  WindowContext context_;
  ItemList list_;
  ActivityLog log_;
  AddressModeSource mode_;
  CredentialList credentials_;
  ui::SkinTint tint_;

  std::unique_ptr<ItemCollector> collector_;
  std::shared_future<AddOutcome> last_add_;
  std::unique_ptr<CopyJob> job_;
  int job_generation_ = 0;
  std::thread stopper_;  // answers the stop question off the window thread

  // Banner and pages.
  QWidget* banner_host_ = nullptr;  // "透明标签3"
  ui::NavigationBar* nav_ = nullptr;
  QLabel* strip_ = nullptr;        // "画板8"
  QLabel* description_ = nullptr;  // "透明标签14"
  QTabWidget* pages_ = nullptr;    // "高级选择夹1"
  QWidget* status_bar_ = nullptr;  // "状态条1"
  QSlider* sliders_[3] = {};
  SettingsPageWidget* settings_page_ = nullptr;

  // The collect page.
  QLabel* address_label_ = nullptr;
  QLineEdit* address_box_ = nullptr;  // "编辑框1"
  QLineEdit* output_box_ = nullptr;   // "编辑框3"
  QTableView* list_view_ = nullptr;   // "超级列表框1"
  ItemListModel* model_ = nullptr;
  QLabel* count_label_ = nullptr;  // "透明标签4"
  QPushButton* start_ = nullptr;   // "开始"
  QPushButton* pause_ = nullptr;   // "暂停按钮"
  QPushButton* stop_ = nullptr;    // "停止按钮"
  QProgressBar* progress_ = nullptr;
  LogBox* log_box_ = nullptr;  // "编辑框2"
  bool syncing_selection_ = false;

  QSystemTrayIcon* tray_ = nullptr;
  QMenu* tray_menu_ = nullptr;  // "系统菜单"
  QPointer<QMenu> list_menu_;   // "列表菜单"
  bool tray_seen_ = false;
  QTimer* trim_timer_ = nullptr;
  QTimer* progress_timer_ = nullptr;
};

}  // namespace corvane::app
