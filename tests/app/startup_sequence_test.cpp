#include "app/startup_sequence.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QSystemTrayIcon>

#include "app/splash_window.h"
#include "app_fixture.h"
#include "sandbox/sandbox.h"
#include "ui/navigation_bar.h"

namespace corvane::app {
namespace {

using StartupSequenceTest = AppFixture;

TEST_F(StartupSequenceTest, StartsWithTheCollectPageTheTabsTheTrayAndTheDefaultOutputPath) {
  ASSERT_TRUE(StartProgram());
  EXPECT_TRUE(window().isVisible());
  EXPECT_EQ(window().windowTitle(), QStringLiteral("Corvane V3.21"));
  EXPECT_EQ(window().current_page(), Page::kCollect);
  EXPECT_EQ(window().credentials().size(), 6u);
  // The splash exists only during the start and is gone once the main window is up.
  EXPECT_EQ(sequence_->splash(), nullptr);

  ui::NavigationBar* bar = window().navigation_bar();
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->TabCount(), 7);
  // Tabs are numbered from 1, so with 7 tabs the last one is Tab(7).
  EXPECT_EQ(bar->Tab(1)->caption, "开始页面");
  EXPECT_EQ(bar->Tab(7)->caption, "退出系统");

  // The program's home + "csv" + the seconds time stamp + ".csv".
  EXPECT_EQ(OutputBox()->text().toStdString(), (home_.path() / "csv1368671415.csv").string());

  // No mode yet, although the box shows the single-item hint.
  EXPECT_EQ(window().address_mode(), AddressMode::kNone);
  EXPECT_EQ(AddressBox()->text(), QString::fromUtf8("请输入宝贝地址"));

  ASSERT_NE(window().tray(), nullptr);
  EXPECT_EQ(window().tray()->toolTip(), window().windowTitle());
  // Six credential pairs: no news message, and no other message either.
  EXPECT_TRUE(seam_.shown.empty());
}

TEST_F(StartupSequenceTest, AnEmptyCredentialListEndsTheStartWithItsMessage) {
  sandbox::SandboxOptions options = QuickOptions();
  options.credential_answer = sandbox::CredentialAnswer::kNone;
  EXPECT_FALSE(StartProgram(options));
  EXPECT_FALSE(window().isVisible());
  EXPECT_EQ(window().navigation_bar(), nullptr);  // nothing after the credentials happened
  ASSERT_EQ(seam_.shown.size(), 1u);
  EXPECT_EQ(seam_.shown[0].title, QString::fromUtf8("提示"));
  // Today's message, with the reason the core gives.
  EXPECT_EQ(seam_.shown[0].text,
            QString::fromUtf8("预定信息 加载失败，请重新启动--\n原因：凭据服务的回答为空"));
}

// Sets up by hand the objects a start needs, so that the state directly after Run can be examined
// while the credentials are still on their way.
TEST_F(StartupSequenceTest, TheSplashKeepsAnsweringWhileTheCredentialsLoad) {
  sandbox::SandboxOptions options = QuickOptions();
  options.faults.latency_ms = 400;  // the credential service answers slowly
  std::string error;
  // The simulator has to be running before ApplyTo fills in the request, and the request has to be
  // complete before startup_ opens it.
  ASSERT_TRUE(demo_.Start(&error, options)) << error;
  StartupRequest request;
  request.program_dir = home_.path();
  request.home = home_.path();
  demo_.ApplyTo(&request);
  ASSERT_TRUE(startup_.Open(request, &error)) << error;
  session_ = std::make_unique<Session>(startup_, clock_);
  WindowContext context;
  context.session = session_.get();
  context.startup = &startup_;
  context.clock = &clock_;
  context.seam = &seam_;
  window_ = std::make_unique<MainWindow>(context);
  sequence_ = std::make_unique<StartupSequence>(window_.get(), &startup_, &seam_);
  // Connected before Run, so that the signal cannot be missed. started_ stays empty until it
  // comes, which tells "not finished" from "failed".
  QObject::connect(sequence_.get(), &StartupSequence::Finished,
                   [this](bool started) { started_ = started; });

  sequence_->Run();
  // Run returned while the request is still out: the window thread is free.
  ASSERT_NE(sequence_->splash(), nullptr);
  EXPECT_FALSE(started_.has_value());
  EXPECT_EQ(sequence_->splash()->status(), QString::fromUtf8("正在加载预定信息--"));
  // The progress stands at 65 as long as the credentials are awaited.
  EXPECT_EQ(sequence_->splash()->progress(), 65);
  ASSERT_TRUE(PumpUntil([this] { return started_.has_value(); }));
  EXPECT_TRUE(*started_);
}

class NewsMessageTest : public AppFixture, public ::testing::WithParamInterface<int> {};

TEST_P(NewsMessageTest, OnlyThreeCredentialPairsShowTheNewsMessage) {
  sandbox::SandboxOptions options = QuickOptions();
  options.credential_count = GetParam();
  // Where the notice opens: over the window, once the window is shown.
  bool over_window = false;
  seam_.Then([this, &over_window](QDialog& notice) {
    over_window = notice.parentWidget() == window_.get() && window_->isVisible() &&
                  window_->frameGeometry().contains(notice.frameGeometry().center());
    return static_cast<int>(QMessageBox::Ok);
  });
  ASSERT_TRUE(StartProgram(options));
  if (GetParam() == 3) {
    EXPECT_TRUE(over_window);
    ASSERT_EQ(seam_.shown.size(), 1u);
    EXPECT_EQ(seam_.shown[0].title, QString::fromUtf8("提示"));
    EXPECT_EQ(seam_.shown[0].text, QString::fromUtf8("工具开始页右侧有新信息！请注意查看！"));
  } else {
    EXPECT_TRUE(seam_.shown.empty());
  }
}

// 2 and 4 are the neighbours of 3 and show that the condition is an exact match, not a limit.
INSTANTIATE_TEST_SUITE_P(CredentialCounts, NewsMessageTest, ::testing::Values(2, 3, 4));

}  // namespace
}  // namespace corvane::app
