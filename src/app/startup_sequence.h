#pragma once

// StartupSequence runs the program's start-up on a main window that has been created and not
// yet shown: the skin, the splash window with its status texts and progress, the credential
// list (fetched on a thread of its own while the splash keeps answering), the banner, the
// default output path, the navigation bar, the settings, the tray icon and the page "采集";
// then it shows the window, starts the memory trimming and, for a list of exactly three
// credential pairs, tells the user that the start page has news. An empty credential list
// ends start-up with "预定信息 加载失败，请重新启动--" and the core's reason (CredentialLoad).
// A home without a service never gets here: OpenProgram (app/first_start.h) asks first.
// Window thread only.

#include <QFutureWatcher>
#include <QObject>
#include <QTimer>

#include "api/credentials.h"

namespace corvane {
class Startup;
}

namespace corvane::app {

class DesktopSeam;
class MainWindow;
class SplashWindow;

class StartupSequence : public QObject {
  Q_OBJECT

 public:
  // All three must outlive the sequence.
  StartupSequence(MainWindow* window, const Startup* startup, DesktopSeam* seam,
                  QObject* parent = nullptr);
  ~StartupSequence() override;

  // Starts the sequence and returns; Finished reports its end.
  void Run();

  // The splash window while it is shown; null before and after.
  SplashWindow* splash() const { return splash_; }

 signals:
  // true: the main window is shown and the program runs; false: the program must end.
  void Finished(bool started);

 private:
  void CredentialsLoaded();
  void ShowWindow();
  // The news notice, once the window's showing has been processed.
  void ShowNews();

  MainWindow* window_;
  const Startup* startup_;
  DesktopSeam* seam_;
  SplashWindow* splash_ = nullptr;
  QFutureWatcher<CredentialLoad> credentials_;
  QTimer show_timer_;  // the splash's last 300 ms
  QTimer news_timer_;  // the news notice, after the window is shown
  bool news_ = false;
};

}  // namespace corvane::app
