#include "app/startup_sequence.h"

#include <QApplication>
#include <QtConcurrent/QtConcurrentRun>

#include "app/desktop_seam.h"
#include "app/main_window.h"
#include "app/splash_window.h"
#include "startup/startup.h"

namespace corvane::app {
namespace {

constexpr char kNoCredentials[] = "预定信息 加载失败，请重新启动--";
constexpr char kNotice[] = "提示";

}  // namespace

StartupSequence::StartupSequence(MainWindow* window, const Startup* startup, DesktopSeam* seam,
                                 QObject* parent)
    : QObject(parent), window_(window), startup_(startup), seam_(seam) {
  connect(&credentials_, &QFutureWatcher<CredentialLoad>::finished, this,
          &StartupSequence::CredentialsLoaded);
  show_timer_.setSingleShot(true);
  show_timer_.setInterval(300);
  connect(&show_timer_, &QTimer::timeout, this, &StartupSequence::ShowWindow);
  news_timer_.setSingleShot(true);
  news_timer_.setInterval(0);
  connect(&news_timer_, &QTimer::timeout, this, &StartupSequence::ShowNews);
}

StartupSequence::~StartupSequence() {
  // The task uses the Startup object through a plain pointer, so it must end before the owner may
  // destroy that object.
  credentials_.waitForFinished();
  delete splash_;
}

void StartupSequence::Run() {
  window_->ApplyStartupSkin();
  // The splash has no parent, so this class deletes it on each way out.
  splash_ = new SplashWindow;
  splash_->show();
  splash_->SetStatus(QString::fromUtf8("正在连接服务器--"));
  QApplication::processEvents();
  splash_->SetStatus(QString::fromUtf8("正在加载预定信息--"));
  splash_->SetProgress(65);
  // The credential service may take its full time limit: the window thread keeps running.
  const Startup* startup = startup_;
  // Captures the pointer and not this, so the task touches no member from its thread.
  credentials_.setFuture(QtConcurrent::run([startup] { return startup->LoadCredentialList(); }));
}

void StartupSequence::CredentialsLoaded() {
  CredentialLoad load = credentials_.result();
  CredentialList credentials = std::move(load.credentials);
  if (credentials.empty()) {
    splash_->SetStatus(QString::fromUtf8(kNoCredentials));
    ShowMessage(*seam_, splash_, QString::fromUtf8(kNotice),
                QString::fromUtf8(kNoCredentials) + QString::fromUtf8("\n原因：") +
                    QString::fromStdString(load.problem));
    delete splash_;
    splash_ = nullptr;
    emit Finished(false);
    return;
  }
  news_ = credentials.size() == 3;
  window_->SetCredentials(std::move(credentials));
  window_->ShowStartBanner();
  window_->SetDefaultOutputPath();
  window_->ApplyStartupSizes();
  window_->DetachSkinFromBanner();
  splash_->SetProgress(85);
  window_->CreateNavigationBar();
  window_->LoadSettingsPage();
  window_->InstallTray();
  window_->ShowCollectPageWithoutMode();
  splash_->SetProgress(100);
  show_timer_.start();
}

void StartupSequence::ShowWindow() {
  delete splash_;
  splash_ = nullptr;
  window_->show();
  window_->StartMemoryTrimming();
  window_->RestoreWork();
  // The process is not bound to one processor: that would only slow the five workers.
  if (!news_) {
    emit Finished(true);
    return;
  }
  // The notice belongs to the window: it waits until the window has been laid out on the screen
  // (the events of its showing have run), then opens over its middle.
  news_timer_.start();
}

void StartupSequence::ShowNews() {
  ShowMessageOver(*seam_, *window_, QString::fromUtf8(kNotice),
                  QString::fromUtf8("工具开始页右侧有新信息！请注意查看！"));
  emit Finished(true);
}

}  // namespace corvane::app
