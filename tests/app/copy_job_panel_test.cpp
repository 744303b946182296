// The copy job's buttons, their states, the stop question, the progress bar and the summary.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <fstream>

#include "app/completion_window.h"
#include "app/job_panel.h"
#include "app/qt_text.h"
#include "app_fixture.h"
#include "copyjob/copy_job.h"
#include "copyjob/job_journal.h"

namespace corvane::app {
namespace {

class CopyJobPanelTest : public AppFixture {
 protected:
  // Starts the program; `latency_ms` slows every answer but the credentials'.
  void Start(int latency_ms = 0) {
    sandbox::SandboxOptions options = QuickOptions();
    options.faults.latency_ms = latency_ms;
    options.faults.spare_credentials = true;
    ASSERT_TRUE(StartProgram(options));
    QObject::connect(window().job_panel(), &JobPanel::SummaryShown,
                     [this](QWidget* summary) { summary_ = summary; });
    QObject::connect(window().job_panel(), &JobPanel::JobIdle, [this] { ++idle_; });
    start_ = Find<QPushButton>("开始");
    pause_ = Find<QPushButton>("暂停按钮");
    stop_ = Find<QPushButton>("停止按钮");
  }
  void AddItems(int count, int first = 1) {
    for (int n = first; n < first + count; ++n) window().list().Append(ItemEntry(n));
  }
  // "生成数据包" / "暂停" / "停止" enabled.
  std::array<bool, 3> Buttons() const {
    return {start_->isEnabled(), pause_->isEnabled(), stop_->isEnabled()};
  }
  QStringList SummaryLines() const {
    QStringList lines;
    for (int i = 1; i <= 3; ++i) {
      lines << summary_->findChild<QLabel*>(QStringLiteral("summary_line_%1").arg(i))->text();
    }
    return lines;
  }
  QPushButton* SummaryHelp() const { return summary_->findChild<QPushButton*>(); }
  std::string Package() const { return OutputBox()->text().toStdString(); }
  bool WaitForIdle(int count = 1) {
    return PumpUntil([&] { return idle_ >= count; });
  }

  QPushButton* start_ = nullptr;
  QPushButton* pause_ = nullptr;
  QPushButton* stop_ = nullptr;
  QPointer<QWidget> summary_;
  int idle_ = 0;
};

constexpr std::array<bool, 3> kIdle = {true, false, false};
constexpr std::array<bool, 3> kRunning = {false, true, true};

TEST_F(CopyJobPanelTest, AJobWritesThePackageEmptiesTheListAndShowsTheSummary) {
  Start();
  AddItems(4);
  EXPECT_EQ(Buttons(), kIdle);
  start_->click();
  EXPECT_EQ(Buttons(), kRunning);
  ASSERT_TRUE(WaitForIdle());
  EXPECT_EQ(Buttons(), kIdle);
  EXPECT_TRUE(std::filesystem::is_regular_file(Package()));
  ASSERT_TRUE(PumpUntil([&] { return CountLabel()->text() == QStringLiteral("0"); }));
  ASSERT_TRUE(summary_);
  EXPECT_EQ(summary_->windowTitle(), FromUtf8("复制完成！"));
  EXPECT_FALSE(summary_->isModal());
  EXPECT_EQ(SummaryLines(), QStringList({FromUtf8("下载总数： 4"), FromUtf8("成功下载： 4"),
                                         FromUtf8("下载失败： 0")}));
  EXPECT_FALSE(SummaryHelp()->isVisibleTo(summary_));
  auto* progress = Find<QProgressBar>("进度条");
  EXPECT_EQ(progress->maximum(), 4);
  EXPECT_EQ(progress->value(), 4);
}

TEST_F(CopyJobPanelTest, AFailedItemStaysAndTheSummaryButtonOpensTheFailureHelp) {
  Start();
  AddItems(2);
  window().list().Append({"缺失的宝贝", "", "http://item.localhost/item.htm?id=16754100404",
                          "16754100404"});  // the simulator knows no such item
  start_->click();
  ASSERT_TRUE(WaitForIdle());
  ASSERT_TRUE(summary_);
  EXPECT_EQ(SummaryLines(), QStringList({FromUtf8("下载总数： 3"), FromUtf8("成功下载： 2"),
                                         FromUtf8("下载失败： 1")}));
  ASSERT_TRUE(SummaryHelp()->isVisibleTo(summary_));
  EXPECT_EQ(SummaryHelp()->text(), FromUtf8("点击查看为什么会失败！"));
  SummaryHelp()->click();
  ASSERT_EQ(seam_.opened.size(), 1u);
  EXPECT_EQ(seam_.opened[0].toString().toStdString(), startup_.services().failure_help_url);
  ASSERT_TRUE(PumpUntil([&] { return CountLabel()->text() == QStringLiteral("1"); }));
  EXPECT_EQ(window().list().Cell(0, kIdColumn), "16754100404");
}

TEST_F(CopyJobPanelTest, StartChecksShowTheirMessagesAndStartNothing) {
  Start();
  start_->click();  // an empty list: nothing at all
  EXPECT_TRUE(seam_.shown.empty());
  EXPECT_EQ(Buttons(), kIdle);

  AddItems(1);
  OutputBox()->clear();
  start_->click();
  ASSERT_EQ(seam_.shown.size(), 1u);
  EXPECT_EQ(seam_.shown[0].title, FromUtf8("提示"));
  EXPECT_EQ(seam_.shown[0].text, FromUtf8("请检查保存的文件名是否正确！"));

  OutputBox()->setText(QString::fromStdString((home_.path() / "big.csv").string()));
  AddItems(1000, 2);
  start_->click();
  ASSERT_EQ(seam_.shown.size(), 2u);
  EXPECT_EQ(seam_.shown[1].text,
            FromUtf8("每次采集数量不超过1000个，如超过，请按帮助拆分为几次分别采集！"));
  EXPECT_EQ(Buttons(), kIdle);
  EXPECT_EQ(window().list().RowCount(), 1001);
}

TEST_F(CopyJobPanelTest, AnUnfinishedJournalAsksWhetherToContinue) {
  Start();
  AddItems(2);
  { std::ofstream(JobJournal::PathFor(Package())) << "x"; }
  seam_.Then(ScriptedSeam::Press(QMessageBox::Cancel));
  start_->click();
  ASSERT_EQ(seam_.shown.size(), 1u);
  EXPECT_EQ(seam_.shown[0].title, FromUtf8("提示"));
  EXPECT_TRUE(seam_.shown[0].text.contains(FromUtf8("是否继续上次未完成的任务？")));
  EXPECT_EQ(Buttons(), kIdle);  // Cancel: not started

  seam_.Then(ScriptedSeam::Press(QMessageBox::No));  // start anew
  start_->click();
  EXPECT_EQ(Buttons(), kRunning);
  ASSERT_TRUE(WaitForIdle());
  EXPECT_EQ(SummaryLines()[1], FromUtf8("成功下载： 2"));
  EXPECT_FALSE(CopyJob::HasJournal(Package()));
}

TEST_F(CopyJobPanelTest, PauseResumeAndTheThreeStopAnswersFollowTheStateTable) {
  Start(/*latency_ms=*/150);
  AddItems(10);
  start_->click();
  ASSERT_EQ(Buttons(), kRunning);

  pause_->click();
  EXPECT_EQ(pause_->text(), FromUtf8("继续"));
  EXPECT_TRUE(window().job()->paused());
  pause_->click();
  EXPECT_EQ(pause_->text(), FromUtf8("暂停"));
  EXPECT_FALSE(window().job()->paused());

  // Cancel: the job goes on.
  seam_.Then(ScriptedSeam::Press(QMessageBox::Cancel));
  stop_->click();
  ASSERT_EQ(seam_.shown.size(), 1u);
  EXPECT_EQ(seam_.shown[0].title, FromUtf8("是否将已完成的宝贝生成数据包！"));
  EXPECT_EQ(seam_.shown[0].text, FromUtf8("点< 是 >---中止并将已完成的宝贝生成数据包！\n\n"
                                          "点< 否 >---直接中止！\n\n"
                                          "点<取消>---不中止返回继续处理！"));
  EXPECT_TRUE(window().job()->running());
  EXPECT_EQ(Buttons(), kRunning);

  // Paused, then "否": no package, the list as it was, and the caption back to "暂停".
  pause_->click();
  seam_.Then(ScriptedSeam::Press(QMessageBox::No));
  stop_->click();
  ASSERT_TRUE(WaitForIdle(1));
  EXPECT_EQ(Buttons(), kIdle);
  EXPECT_EQ(pause_->text(), FromUtf8("暂停"));
  EXPECT_FALSE(std::filesystem::exists(Package()));
  EXPECT_EQ(window().list().RowCount(), 10);
  EXPECT_FALSE(summary_);

  // The next job starts unpaused under "暂停"; "继续" shows only while it is paused. ("否" kept
  // the journal, so the start asks first; "否" starts anew.)
  seam_.Then(ScriptedSeam::Press(QMessageBox::No));
  start_->click();
  EXPECT_TRUE(seam_.shown.back().text.contains(FromUtf8("是否继续上次未完成的任务？")));
  ASSERT_EQ(Buttons(), kRunning);
  EXPECT_FALSE(window().job()->paused());
  EXPECT_EQ(pause_->text(), FromUtf8("暂停"));
  pause_->click();
  EXPECT_EQ(pause_->text(), FromUtf8("继续"));
  EXPECT_TRUE(window().job()->paused());
  pause_->click();
  EXPECT_EQ(pause_->text(), FromUtf8("暂停"));
  EXPECT_FALSE(window().job()->paused());

  // "是": what is finished goes into the package and the summary counts the rest as failed.
  ASSERT_TRUE(PumpUntil([&] { return window().job()->SuccessCount() >= 1; }));
  seam_.Then(ScriptedSeam::Press(QMessageBox::Yes));
  stop_->click();
  ASSERT_TRUE(WaitForIdle(2));
  ASSERT_TRUE(summary_);
  const int success = window().job()->SuccessCount();
  EXPECT_GE(success, 1);
  EXPECT_EQ(SummaryLines(), QStringList({FromUtf8("下载总数： 10"),
                                         FromUtf8("成功下载： ") + QString::number(success),
                                         FromUtf8("下载失败： ") + QString::number(10 - success)}));
  EXPECT_TRUE(std::filesystem::is_regular_file(Package()));
  ASSERT_TRUE(PumpUntil([&] { return CountLabel()->text() == QString::number(10 - success); }));
  EXPECT_EQ(Buttons(), kIdle);
}

TEST_F(CopyJobPanelTest, AStopAnsweredAfterTheJobEndedChangesNothing) {
  Start();
  AddItems(2);
  start_->click();
  ASSERT_EQ(Buttons(), kRunning);
  // The seller leaves the stop question open until the job has ended by itself.
  seam_.Then([this](QDialog&) {
    EXPECT_TRUE(WaitForIdle(1));
    return static_cast<int>(QMessageBox::Yes);
  });
  stop_->click();
  EXPECT_EQ(Buttons(), kIdle);
  EXPECT_EQ(pause_->text(), FromUtf8("暂停"));
  PumpFor(std::chrono::milliseconds(100));
  EXPECT_EQ(idle_, 1);
  EXPECT_EQ(Buttons(), kIdle);

  // The next job starts and ends as any other.
  AddItems(1, 10);
  start_->click();
  EXPECT_EQ(Buttons(), kRunning);
  ASSERT_TRUE(WaitForIdle(2));
  EXPECT_EQ(Buttons(), kIdle);
}

}  // namespace
}  // namespace corvane::app
