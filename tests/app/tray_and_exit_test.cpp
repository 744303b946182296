// The close button, the tray icon's menu and double click, and the exit confirmation.

#include <gtest/gtest.h>

#include <QAction>
#include <QCloseEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSystemTrayIcon>

#include "app/exit_confirmation.h"
#include "app/qt_text.h"
#include "app_fixture.h"
#include "copyjob/copy_job.h"

namespace corvane::app {
namespace {

// Each test starts with a slowed simulator and counts exit requests in exits_. The program is not
// really ended; the signal alone is observed.
class TrayAndExitTest : public AppFixture {
 protected:
  void SetUp() override {
    sandbox::SandboxOptions options = QuickOptions();
    // Slow answers keep a job of ten items running while a test closes the window or exits.
    options.faults.latency_ms = 150;
    options.faults.spare_credentials = true;
    ASSERT_TRUE(StartProgram(options));
    QObject::connect(&window(), &MainWindow::ExitRequested, [this] { ++exits_; });
  }
  void StartLongJob() {
    for (int n = 1; n <= 10; ++n) window().list().Append(ItemEntry(n));
    Find<QPushButton>("开始")->click();
    ASSERT_TRUE(window().job()->running());
  }
  int exits_ = 0;
};

TEST_F(TrayAndExitTest, CloseHidesTheWindowAndTheJobGoesOn) {
  StartLongJob();
  seam_.tray_available = true;
  // close() returns false because the close is refused; the window is merely hidden, and the job
  // keeps its window object.
  EXPECT_FALSE(window().close());
  EXPECT_FALSE(window().isVisible());
  EXPECT_TRUE(seam_.shown.empty());
  EXPECT_TRUE(window().job()->running());
  // Emits the icon's signal directly, so no real tray is needed for the double click.
  emit window().tray()->activated(QSystemTrayIcon::DoubleClick);
  EXPECT_TRUE(window().isVisible());
  EXPECT_FALSE(window().isMinimized());
}

TEST_F(TrayAndExitTest, WithoutATrayCloseAsksTheExitQuestion) {
  seam_.tray_available = false;
  // No answer is scripted, so the question counts as cancelled: the window stays and no exit is
  // requested.
  EXPECT_FALSE(window().close());  // "取 消"
  ASSERT_EQ(seam_.shown.size(), 1u);
  EXPECT_EQ(seam_.shown[0].title, FromUtf8("退出程序？"));
  EXPECT_TRUE(window().isVisible());
  EXPECT_EQ(exits_, 0);
}

TEST_F(TrayAndExitTest, TheTrayMenuOffersExitAndItsConfirmationEndsTheProgram) {
  QMenu* menu = window().tray()->contextMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->title(), FromUtf8("系统菜单"));
  ASSERT_EQ(menu->actions().size(), 1);
  EXPECT_EQ(menu->actions()[0]->text(), FromUtf8("退出程序"));

  StartLongJob();
  // The confirmation window: its texts, then "确 定".
  seam_.Then([](QDialog& dialog) {
    EXPECT_NE(qobject_cast<ExitConfirmation*>(&dialog), nullptr);
    QStringList buttons;
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) buttons << button->text();
    EXPECT_EQ(buttons, QStringList({FromUtf8("确 定"), FromUtf8("取 消")}));
    EXPECT_EQ(dialog.size(), QSize(273, 163));
    return static_cast<int>(QDialog::Accepted);
  });
  // The confirmation is answered within this call, so the exit count and the stopped job can be
  // checked right after it.
  menu->actions()[0]->trigger();
  EXPECT_EQ(exits_, 1);
  // The running job was stopped as with "否": nothing written.
  EXPECT_FALSE(window().job()->running());
  EXPECT_FALSE(std::filesystem::exists(OutputBox()->text().toStdString()));
}

}  // namespace
}  // namespace corvane::app
