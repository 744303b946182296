// A window killed in the middle of a job (kill -9 of its process) and started again: the
// unfinished job is offered, and after 是 the package holds every entry once.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <map>

#include "app/job_panel.h"
#include "app/qt_text.h"
#include "app_fixture.h"
#include "base/encoding.h"
#include "base/files.h"
#include "base/utf8_path.h"
#include "copyjob/job_journal.h"
#include "support/child_process.h"
#include "support/package_csv.h"

namespace corvane::app {
namespace {

// Set in the child process: the home folder its window works in.
constexpr char kChildHome[] = "CORVANE_KILLED_WINDOW_HOME";
constexpr int kItems = 12;

class ResumeAfterKillTest : public AppFixture {
 protected:
  static sandbox::SandboxOptions SlowOptions(int latency_ms) {
    sandbox::SandboxOptions options = QuickOptions();
    options.faults.latency_ms = latency_ms;
    options.faults.spare_credentials = true;
    return options;
  }
};

// The window that gets killed; it runs only as the child of the test below.
TEST_F(ResumeAfterKillTest, ChildWindowCopiesUntilKilled) {
  // Qt reads the environment as the system holds it (UTF-16 on Windows).
  const QString home = qEnvironmentVariable(kChildHome);
  if (home.isEmpty()) GTEST_SKIP() << "runs as the child of AKilledWindowOffersItsJob…";
  home_override_ = PathFromQt(home);
  ASSERT_TRUE(StartProgram(SlowOptions(120)));
  for (int n = 1; n <= kItems; ++n) window().list().Append(ItemEntry(n));
  Find<QPushButton>("开始")->click();
  ASSERT_TRUE(window().job()->running());
  PumpUntil([] { return false; }, std::chrono::seconds(120));
  ADD_FAILURE() << "the window was not killed";
}

TEST_F(ResumeAfterKillTest, AKilledWindowOffersItsJobAndFinishesEveryEntryOnce) {
  const std::string package = PathToUtf8(home_.path() / "csv1368671415.csv");
  {
    SetChildEnvironment(kChildHome, PathToUtf8(home_.path()));
    ChildProcess child(PathToUtf8(PathFromQt(QCoreApplication::applicationFilePath())),
                       {"--gtest_filter=ResumeAfterKillTest.ChildWindowCopiesUntilKilled"});
    SetChildEnvironment(kChildHome, "");
    // Killed once a few items are in its journal.
    size_t journaled = 0;
    for (int i = 0; i < 3000 && journaled < 3; ++i) {
      PumpFor(std::chrono::milliseconds(20));
      child.ErrorSoFar();
      const auto contents = JobJournal::Read(JobJournal::PathFor(package));
      journaled = contents ? contents->records.size() : 0;
    }
    child.Kill();
    EXPECT_EQ(child.Wait(), kKilledStatus);
    ASSERT_GE(journaled, 3u) << child.err();
    ASSERT_LT(journaled, static_cast<size_t>(kItems));
  }
  EXPECT_FALSE(std::filesystem::exists(package));

  // Started again: the job is offered; 是 puts its path into the output box.
  seam_.Then(ScriptedSeam::Press(QMessageBox::Yes));
  ASSERT_TRUE(StartProgram(SlowOptions(0)));
  ASSERT_TRUE(PumpUntil([&] { return !seam_.shown.empty(); }));
  EXPECT_EQ(seam_.shown[0].title, FromUtf8("提示"));
  EXPECT_TRUE(seam_.shown[0].text.contains(FromUtf8("发现未完成的任务")));
  EXPECT_TRUE(seam_.shown[0].text.contains(FromUtf8("是否继续？")));
  ASSERT_TRUE(PumpUntil([&] { return OutputBox()->text().toStdString() == package; }));
  ASSERT_TRUE(PumpUntil([&] { return window().list().RowCount() == kItems; }));

  // "生成数据包" continues the job without asking again.
  int idle = 0;
  QObject::connect(window().job_panel(), &JobPanel::JobIdle, [&] { ++idle; });
  Find<QPushButton>("开始")->click();
  ASSERT_TRUE(window().job()->running());
  ASSERT_TRUE(PumpUntil([&] { return idle == 1; }));
  EXPECT_EQ(seam_.shown.size(), 1u);

  const std::optional<std::string> bytes = ReadWholeFile(package);
  ASSERT_TRUE(bytes.has_value());
  std::vector<std::vector<std::string>> rows = testing_support::ParseCsv(GbkToUtf8(*bytes));
  ASSERT_GE(rows.size(), 3u);
  rows.erase(rows.begin(), rows.begin() + 3);  // the 5.x layout's three header lines
  std::map<std::string, int> in_package;
  for (const auto& row : rows) ++in_package[row.at(36)];
  for (int n = 1; n <= kItems; ++n) EXPECT_EQ(in_package[ItemEntry(n)[kIdColumn]], 1) << n;
  EXPECT_EQ(rows.size(), static_cast<size_t>(kItems));
  ASSERT_TRUE(PumpUntil([&] { return window().list().RowCount() == 0; }));
}

}  // namespace
}  // namespace corvane::app
