// The copy job's buttons, their states, the stop question, the progress bar and the summary.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <fstream>

#include "app/completion_window.h"
#include "app/job_panel.h"
#include "app/qt_text.h"
#include "app_fixture.h"
#include "base/files.h"
#include "base/utf8_path.h"
#include "copyjob/copy_job.h"
#include "copyjob/job_journal.h"
#include "sandbox/sandbox.h"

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
  QPushButton* SummaryHelp() const {
    return summary_->findChild<QPushButton*>(FromUtf8("失败原因"));
  }
  // The package at the default output path (the box proposes another name once it is written).
  std::string Package() const { return (home_.path() / "csv1368671415.csv").string(); }
  bool WaitForIdle(int count = 1) {
    return PumpUntil([&] { return idle_ >= count; });
  }

  QPushButton* start_ = nullptr;
  QPushButton* pause_ = nullptr;
  QPushButton* stop_ = nullptr;
  // Turns null by itself when the summary window is destroyed, so a test cannot read a dead window
  // through it.
  QPointer<QWidget> summary_;
  int idle_ = 0;
};

constexpr std::array<bool, 3> kIdle = {true, false, false};
constexpr std::array<bool, 3> kRunning = {false, true, true};

TEST_F(CopyJobPanelTest, AJobWritesThePackageEmptiesTheListAndShowsTheSummary) {
  Start();
  auto* progress = Find<QProgressBar>("进度条");
  EXPECT_TRUE(progress->text().isEmpty());  // no "0/1" before any job
  AddItems(4);
  EXPECT_EQ(Buttons(), kIdle);
  start_->click();
  EXPECT_EQ(Buttons(), kRunning);
  ASSERT_TRUE(WaitForIdle());
  EXPECT_EQ(Buttons(), kIdle);
  EXPECT_TRUE(std::filesystem::is_regular_file(Package()));
  EXPECT_FALSE(std::filesystem::exists(Package() + ".lock"));  // nothing left beside it
  // The box proposes a fresh name, so that the next job replaces nothing.
  EXPECT_EQ(OutputBox()->text().toStdString(), (home_.path() / "csv1368671415_2.csv").string());
  ASSERT_TRUE(PumpUntil([&] { return CountLabel()->text() == QStringLiteral("0"); }));
  ASSERT_TRUE(summary_);
  EXPECT_EQ(summary_->windowTitle(), FromUtf8("复制完成！"));
  EXPECT_FALSE(summary_->isModal());
  EXPECT_EQ(SummaryLines(), QStringList({FromUtf8("下载总数： 4"), FromUtf8("成功下载： 4"),
                                         FromUtf8("下载失败： 0")}));
  EXPECT_FALSE(SummaryHelp()->isVisibleTo(summary_));
  EXPECT_EQ(progress->maximum(), 4);
  EXPECT_EQ(progress->value(), 4);
  EXPECT_EQ(progress->text(), QStringLiteral("4/4"));

  // The summary says where the package went, and "打开文件夹" shows it there.
  const QString package = QDir::toNativeSeparators(QString::fromStdString(Package()));
  auto* where = summary_->findChild<QLabel*>(QStringLiteral("summary_package"));
  ASSERT_TRUE(where);
  EXPECT_EQ(where->toolTip(), package);
  EXPECT_TRUE(where->text().startsWith(FromUtf8("数据包：")));
  auto* open_folder = summary_->findChild<QPushButton*>(FromUtf8("打开文件夹"));
  ASSERT_TRUE(open_folder);
  EXPECT_EQ(open_folder->text(), FromUtf8("打开文件夹"));
  open_folder->click();
  EXPECT_EQ(seam_.shown_in_folder, std::vector<QString>{package});
  // The log names it too, after the words readers of the log look for.
  bool logged = false;
  for (const std::string& line : window().log().Lines()) {
    logged |= line.ends_with(" 文件写成功！" + Package() + "\r\n");
  }
  EXPECT_TRUE(logged);

  // A new list is not the last job's: the bar is empty again.
  const std::string list = (home_.path() / "list.txt").string();
  { std::ofstream(list) << "甲||1||1.00||http://a/1"; }
  seam_.Then(ScriptedSeam::ChooseFile(QString::fromStdString(list)));
  ButtonNamed("导入列表")->click();
  ASSERT_TRUE(PumpUntil([&] { return window().list().RowCount() == 1; }));
  EXPECT_TRUE(progress->text().isEmpty());
}

// The box is the seller's text: a name without a folder goes to the package folder, never to the
// folder the program was started from; a blank box or a path that is none here is refused.
TEST_F(CopyJobPanelTest, ATypedPathIsPlacedInThePackageFolderOrRefused) {
  Start();
  ASSERT_NE(std::filesystem::current_path(), home_.path());
  AddItems(1);
  const char* refused[] = {"   ", "", kPathSeparator == '/' ? "D:\\out\\shop" : "D:shop"};
  for (const char* typed : refused) {
    SCOPED_TRACE(typed);
    seam_.shown.clear();
    OutputBox()->setText(FromUtf8(typed));
    start_->click();
    ASSERT_EQ(seam_.shown.size(), 1u);
    EXPECT_EQ(seam_.shown[0].title, FromUtf8("提示"));
    EXPECT_EQ(seam_.shown[0].text, FromUtf8("请检查保存的文件名是否正确！"));
    EXPECT_EQ(Buttons(), kIdle);
  }
  OutputBox()->setText(QStringLiteral("shopout"));
  start_->click();
  ASSERT_TRUE(WaitForIdle());
  EXPECT_TRUE(std::filesystem::is_regular_file(home_.path() / "shopout.csv"));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / "shopout.csv"));

  // "更改" opens in the folder of the path the box shows, else in the package folder.
  const std::filesystem::path out = home_.path() / "out";
  std::filesystem::create_directories(out);
  for (const auto& [box, folder] : {std::pair{(out / "a.csv").string(), out},
                                    std::pair{std::string("sub/a.csv"), home_.path()}}) {
    SCOPED_TRACE(box);
    OutputBox()->setText(QString::fromStdString(box));
    QString opened;
    seam_.Then(ScriptedSeam::CancelInFolder(&opened));
    ButtonNamed("更改")->click();
    EXPECT_EQ(PathFromQt(opened), folder);
  }
}

// "否" gives the job up: the log says nothing was written, the finished entries lose their mark
// (so "删除" removes none of them), and no start asks about the job again.
TEST_F(CopyJobPanelTest, StopNoGivesTheJobUpAndTheNextStartAsksNothing) {
  Start(/*latency_ms=*/150);
  AddItems(10);
  start_->click();
  ASSERT_EQ(Buttons(), kRunning);
  ASSERT_TRUE(PumpUntil([&] { return window().job()->SuccessCount() >= 2; }));
  ASSERT_TRUE(PumpUntil([&] { return !window().list().SelectedEntries().empty(); }));
  ASSERT_TRUE(CopyJob::HasJournal(Package()));
  seam_.Then(ScriptedSeam::Press(QMessageBox::No));
  stop_->click();
  ASSERT_TRUE(WaitForIdle());
  EXPECT_EQ(Buttons(), kIdle);
  EXPECT_FALSE(summary_);
  EXPECT_FALSE(std::filesystem::exists(Package()));
  EXPECT_EQ(window().list().RowCount(), 10);
  EXPECT_TRUE(window().list().SelectedEntries().empty());
  auto* view = Find<QTableView>("超级列表框1");
  ASSERT_TRUE(PumpUntil([&] { return view->selectionModel()->selectedRows().isEmpty(); }));
  bool logged = false;
  for (const std::string& line : window().log().Lines()) {
    logged |= line.ends_with("  已直接中止，数据包没有生成：" + Package() + "\r\n");
  }
  EXPECT_TRUE(logged);
  EXPECT_FALSE(CopyJob::HasJournal(Package()));
  EXPECT_TRUE(session_->unfinished_paths().Read().paths.empty());

  const size_t shown = seam_.shown.size();
  start_->click();
  EXPECT_EQ(seam_.shown.size(), shown);  // no question about an unfinished job
  EXPECT_EQ(Buttons(), kRunning);
  seam_.Then(ScriptedSeam::Press(QMessageBox::No));
  stop_->click();
  ASSERT_TRUE(WaitForIdle(2));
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
  EXPECT_EQ(window().list().Row(0)[kIdColumn], "16754100404");
}

TEST_F(CopyJobPanelTest, APictureThatDidNotArriveIsNamedInTheSummary) {
  Start();
  // The first item whose description holds a picture the simulator leaves missing on purpose.
  int n = 1;
  while (demo_.simulator()->Item(ItemEntry(n)[kIdColumn]).desc.find("/missing/") ==
         std::string::npos) {
    ASSERT_LT(++n, 200);
  }
  window().list().Append(ItemEntry(n));
  start_->click();
  ASSERT_TRUE(WaitForIdle());
  ASSERT_TRUE(summary_);
  // The item is copied, but the package lacks a picture: the seller is told before importing.
  QStringList lines;
  for (int i = 1; i <= 4; ++i) {
    auto* line = summary_->findChild<QLabel*>(QStringLiteral("summary_line_%1").arg(i));
    ASSERT_TRUE(line) << i;
    lines << line->text();
  }
  EXPECT_EQ(lines, QStringList({FromUtf8("下载总数： 1"), FromUtf8("成功下载： 1"),
                                FromUtf8("下载失败： 0"), FromUtf8("图片下载失败： 1")}));
  EXPECT_TRUE(SummaryHelp()->isVisibleTo(summary_));
}

TEST_F(CopyJobPanelTest, StartChecksShowTheirMessagesAndStartNothing) {
  Start();
  start_->click();  // an empty list: nothing at all
  EXPECT_TRUE(seam_.shown.empty());
  EXPECT_EQ(Buttons(), kIdle);

  // An empty list stops the start without a word, so one item is needed before the file name
  // message can appear.
  AddItems(1);
  OutputBox()->clear();
  start_->click();
  ASSERT_EQ(seam_.shown.size(), 1u);
  EXPECT_EQ(seam_.shown[0].title, FromUtf8("提示"));
  EXPECT_EQ(seam_.shown[0].text, FromUtf8("请检查保存的文件名是否正确！"));

  // A usable name again, so that the number of items is the one thing left to object to.
  OutputBox()->setText(QString::fromStdString((home_.path() / "big.csv").string()));
  // Together with the item already there this makes 1001, one above the limit of 1000 that the
  // message names.
  AddItems(1000, 2);
  start_->click();
  ASSERT_EQ(seam_.shown.size(), 2u);
  EXPECT_EQ(seam_.shown[1].text,
            FromUtf8("每次采集数量不超过1000个，如超过，请按帮助拆分为几次分别采集！"));
  EXPECT_EQ(Buttons(), kIdle);
  EXPECT_EQ(window().list().RowCount(), 1001);
}

// As on a fresh setup: "价格调整" ticked with its box empty. The press of "生成数据包" names the
// box and starts nothing, and the box is marked on the settings page.
TEST_F(CopyJobPanelTest, ATickedPriceWithoutANumberIsNamedAndStartsNothing) {
  Start();
  AddItems(1);
  auto* price_adjust = Find<QCheckBox>("选择框1");
  auto* percent = Find<QLineEdit>("编辑框4");
  percent->clear();
  EXPECT_FALSE(percent->property("unusable").toBool());
  QTest::mouseClick(price_adjust, Qt::LeftButton, {}, QPoint(4, price_adjust->height() / 2));
  ASSERT_TRUE(price_adjust->isChecked());
  EXPECT_TRUE(percent->property("unusable").toBool());
  EXPECT_EQ(percent->toolTip(), FromUtf8("“价格调整”已勾选，但百分比没有填写"));

  start_->click();
  ASSERT_EQ(seam_.shown.size(), 1u);
  EXPECT_EQ(seam_.shown[0].title, FromUtf8("提示"));
  EXPECT_EQ(seam_.shown[0].text,
            FromUtf8("“价格调整”已勾选，但百分比没有填写\n请填写数字，或取消勾选。"));
  EXPECT_EQ(Buttons(), kIdle);
  EXPECT_EQ(window().list().RowCount(), 1);
  EXPECT_FALSE(std::filesystem::exists(Package()));

  // Typed in, the mark goes and the job starts.
  QTest::keyClicks(percent, QStringLiteral("120"));
  EXPECT_FALSE(percent->property("unusable").toBool());
  start_->click();
  EXPECT_EQ(seam_.shown.size(), 1u);
  ASSERT_TRUE(WaitForIdle());
  EXPECT_TRUE(std::filesystem::exists(Package()));
}

TEST_F(CopyJobPanelTest, AnUnfinishedJournalAsksWhetherToContinue) {
  Start();
  AddItems(2);
  { std::ofstream(JobJournal::PathFor(Package())) << "x"; }
  // The file written above holds just "x", so its presence at the journal's path is enough to
  // raise the question. Its stream sits in its own block, which closes it before the click.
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
  // A job that ran to its end leaves no journal, so the next start at this path would not ask
  // again.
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

  // The next job starts unpaused under "暂停"; "继续" shows only while it is paused.
  start_->click();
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
  // Gives a late effect of that answer time to arrive; a second JobIdle would raise idle_ to 2.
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

// Runs one job per table row in a single program. Each row sets up obstacles and answers, then
// states what the user is told, what lies at the package path and how many entries remain.
TEST_F(CopyJobPanelTest, TheEndOfAJobIsToldAsItWasAndNoPackageIsReplacedUnasked) {
  enum class Shown { kSummary, kMessage, kNothing };
  struct Case {
    const char* name;
    bool existing_package;  // a package with the bytes "old" lies at the path before the start
    // Left empty when no question is expected. An answer that no dialog took would stay queued and
    // answer a later case's dialog.
    std::optional<QMessageBox::StandardButton> replace;  // the answer to "数据包已经存在"
    bool missing_items_only;  // the list holds only an item the simulator does not know
    bool block_package;       // a folder takes the package's place while the job runs
    bool block_pictures;      // a file takes the picture folder's place before the start
    Shown shown;
    std::vector<const char*> says;       // pieces of the message or of the summary's lines
    std::optional<std::string> package;  // the package's bytes afterwards; nullopt: none / rows
    bool package_has_rows;
    int rows_left;  // list entries left after the end
  };
  const Case cases[] = {
      {"package path blocked",
       false,
       std::nullopt,
       false,
       true,
       false,
       Shown::kMessage,
       {"数据包没有写成", "原因", "仍在列表中"},
       std::nullopt,
       false,
       2},
      {"picture folder blocked",
       false,
       std::nullopt,
       false,
       false,
       true,
       Shown::kSummary,
       {"成功下载： 2", "图片写入失败： "},
       std::nullopt,
       true,
       0},
      {"nothing copied over an existing package",
       true,
       QMessageBox::Yes,
       true,
       false,
       false,
       Shown::kMessage,
       {"没有复制到任何宝贝，已有的数据包未改动"},
       std::string("old"),
       false,
       1},
      {"existing package, 否",
       true,
       QMessageBox::No,
       false,
       false,
       false,
       Shown::kNothing,
       {},
       std::string("old"),
       false,
       2},
      {"existing package, 是",
       true,
       QMessageBox::Yes,
       false,
       false,
       false,
       Shown::kSummary,
       {"成功下载： 2"},
       std::nullopt,
       true,
       0},
  };
  // The delay leaves time to put a folder at the package path after the click and before the
  // package is written.
  Start(/*latency_ms=*/60);
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Rows share one window, so what the previous case left in the list, the summary pointer and
    // the record of dialogs is cleared first.
    window().list().Clear();
    summary_ = nullptr;
    seam_.shown.clear();
    // Each case gets its own path, end1.csv to end5.csv, so no package or blocker from an earlier
    // case is in the way.
    const std::filesystem::path package = home_.path() / ("end" + std::to_string(++n) + ".csv");
    OutputBox()->setText(QString::fromStdString(package.string()));
    if (c.missing_items_only) {
      window().list().Append(
          {"缺失的宝贝", "", "http://item.localhost/item.htm?id=16754100404", "16754100404"});
    } else {
      AddItems(2);
    }
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // the click. The same goes for the next line.
    if (c.existing_package) std::ofstream(package) << "old";
    // The picture folder has the package's name without its extension: for end2.csv a plain file
    // called end2 takes its place.
    if (c.block_pictures) std::ofstream(home_.path() / ("end" + std::to_string(n))) << "x";
    if (c.replace) seam_.Then(ScriptedSeam::Press(*c.replace));
    // idle_ goes on counting across the cases, so the wait below is for one more than the count
    // before the click.
    const int idle_before = idle_;
    start_->click();
    if (c.existing_package) {
      ASSERT_FALSE(seam_.shown.empty());
      EXPECT_TRUE(seam_.shown[0].text.contains(FromUtf8("数据包已经存在")));
      EXPECT_EQ(seam_.shown[0].buttons, QStringList({FromUtf8("是"), FromUtf8("否")}));
    }
    if (c.shown == Shown::kNothing) {
      EXPECT_EQ(Buttons(), kIdle);
      // The one dialog is the question about the existing package; refusing it must bring no
      // further message.
      EXPECT_EQ(seam_.shown.size(), 1u);
    } else {
      ASSERT_EQ(Buttons(), kRunning);
      // Must come after the click: a folder there earlier would already be in place when the start
      // makes its checks. The inner folder keeps it from being empty.
      if (c.block_package) std::filesystem::create_directories(package / "blocked");
      ASSERT_TRUE(WaitForIdle(idle_before + 1));
      EXPECT_EQ(Buttons(), kIdle);
    }
    QString said;
    if (c.shown == Shown::kSummary) {
      ASSERT_TRUE(summary_);
      for (QLabel* label : summary_->findChildren<QLabel*>()) said += label->text() + '\n';
      EXPECT_EQ(summary_->windowTitle(), FromUtf8("复制完成！"));
    } else {
      EXPECT_FALSE(summary_);
    }
    if (c.shown == Shown::kMessage) {
      // The message is looked for at the back, because with an existing package the question about
      // replacing it comes first.
      ASSERT_FALSE(seam_.shown.empty());
      EXPECT_EQ(seam_.shown.back().title, FromUtf8("提示"));
      EXPECT_TRUE(seam_.shown.back().buttons.contains(FromUtf8("点击查看为什么会失败！")));
      said = seam_.shown.back().text;
    }
    for (const char* piece : c.says) EXPECT_TRUE(said.contains(FromUtf8(piece))) << piece;
    const std::optional<std::string> bytes = ReadWholeFile(package);
    // For the blocked package path neither branch applies, since a folder lies there and there are
    // no bytes to compare.
    if (c.package) {
      EXPECT_EQ(bytes, c.package);
    } else if (c.package_has_rows) {
      ASSERT_TRUE(bytes.has_value());
      // Looks for item 1's id, 16754107919, to tell a package with rows from one that merely
      // exists.
      EXPECT_NE(bytes->find(ItemEntry(1)[kIdColumn]), std::string::npos);
    }
    ASSERT_TRUE(PumpUntil([&] { return window().list().RowCount() == c.rows_left; }));
  }
}

}  // namespace
}  // namespace corvane::app
