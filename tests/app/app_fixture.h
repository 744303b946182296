#pragma once

// What the window tests share: a desktop seam that answers dialogs from a script and records
// what was shown and opened, and a fixture that starts the program the way `corvane --demo`
// does (a simulator on a free loopback port, a fresh home folder, a fixed clock) and waits for
// its start-up. Window thread only.

#include <gtest/gtest.h>

#include <QDialog>
#include <QMessageBox>
#include <QUrl>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/banner_strip.h"
#include "app/demo_marketplace.h"
#include "app/desktop_seam.h"
#include "app/main_window.h"
#include "app/startup_sequence.h"
#include "base/clock.h"
#include "startup/session.h"
#include "startup/startup.h"
#include "support/test_support.h"
#include "ui/skin_engine.h"

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;

namespace corvane::app {

class ScriptedSeam : public DesktopSeam {
 public:
  using Answer = std::function<int(QDialog&)>;
  struct Shown {
    QString title;
    QString text;         // a message box's text; empty for other dialogs
    QStringList buttons;  // the texts of the dialog's push buttons
  };

  // Answers for the next dialogs, in order. Without one a message box gets its OK (or
  // Cancel) button and any other dialog is rejected.
  void Then(Answer answer) { answers_.push_back(std::move(answer)); }
  static Answer Press(QMessageBox::StandardButton button);
  static Answer Accept();
  // Chooses the file in a file dialog and accepts it; *folder (when given) gets the folder the
  // dialog opened in.
  static Answer ChooseFile(const QString& path, QString* folder = nullptr);
  // Cancels a file dialog; *folder gets the folder it opened in.
  static Answer CancelInFolder(QString* folder);

  int RunModal(QDialog& dialog) override;
  bool OpenUrl(const QUrl& url) override;
  bool ShowInFolder(const QString& file_path) override;
  bool SystemTrayAvailable() const override { return tray_available; }

  std::vector<Shown> shown;
  std::vector<QUrl> opened;
  std::vector<QString> shown_in_folder;  // the files ShowInFolder was asked to show
  bool tray_available = true;
  bool open_succeeds = true;  // what OpenUrl answers

 private:
  std::deque<Answer> answers_;
};

// Processes the window thread's events until the condition holds; false after the guard's limit.
bool PumpUntil(const std::function<bool()>& condition,
               std::chrono::seconds limit = std::chrono::seconds(60));
// Processes events for a short while (lets queued calls run).
void PumpFor(std::chrono::milliseconds time);

class AppFixture : public ::testing::Test {
 protected:
  AppFixture();
  ~AppFixture() override;
  // Every dialog the window opened spoke Chinese (no button text in Latin letters) and had a
  // title ("Corvane" or its own, never the program's lower-case name).
  void TearDown() override;

  // Simulator options that keep jobs quick: small pictures.
  static sandbox::SandboxOptions QuickOptions();
  // Starts the simulator and the program's start-up and waits for its end; true when the
  // window came up.
  bool StartProgram(sandbox::SandboxOptions options = QuickOptions());
  // The window and its start-up over the opened startup_ (what StartProgram does after the
  // opening); true when the window came up.
  bool StartWindow(std::optional<DemoAddresses> demo);

  MainWindow& window() { return *window_; }
  template <typename T>
  T* Find(const char* object_name) const {
    return window_->findChild<T*>(QString::fromUtf8(object_name));
  }
  // The push button with this caption.
  QPushButton* ButtonNamed(const char* caption) const;
  // Clicks a tab of the navigation bar as a pointer would (1-based, as the bar numbers them).
  void PressTab(int tab_number);
  void PressTab(BannerTab tab) { PressTab(static_cast<int>(tab)); }
  QLineEdit* AddressBox() const;
  QLineEdit* OutputBox() const;
  QLabel* CountLabel() const;
  // A list entry for an item the simulator serves.
  static ItemRow ItemEntry(int n);

  testing_support::ScratchFolder home_{"corvane-app"};
  // False: no help, news, web site or failure help address is configured (the default of a real
  // installation); true: the demo's addresses.
  bool help_addresses_ = true;
  // Set: the program's home folder instead of home_ (a window that outlives this process).
  std::optional<std::filesystem::path> home_override_;
  ScriptedSeam seam_;
  // 2013-05-16 10:30:15 in a UTC+8 zone.
  FixedClock clock_{1368671415000, 480};
  DemoMarketplace demo_;
  Startup startup_;
  std::unique_ptr<Session> session_;
  std::unique_ptr<ui::SkinEngine> skin_;
  std::unique_ptr<MainWindow> window_;
  std::unique_ptr<StartupSequence> sequence_;
  std::optional<bool> started_;
};

}  // namespace corvane::app
