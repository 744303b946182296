// Start-up offers the unfinished jobs the last runs remembered, wherever their packages were.

#include "app/unfinished_job_offer.h"

#include <gtest/gtest.h>

#include <QLineEdit>

#include "app/qt_text.h"
#include "app_fixture.h"
#include "base/files.h"
#include "base/utf8_path.h"
#include "copyjob/job_journal.h"
#include "copyjob/unfinished_job_paths.h"
#include "settings/settings_file.h"

namespace corvane::app {
namespace {

using UnfinishedJobOfferTest = AppFixture;

TEST_F(UnfinishedJobOfferTest, AJobOutsideThePackageFolderIsOfferedAtStartUp) {
  // What a run killed during a job to another folder leaves: its journal beside the package,
  // and the package's path remembered beside options.ini.
  testing_support::ScratchFolder elsewhere("corvane-elsewhere");
  const std::string package = PathToUtf8(elsewhere.path() / "外面的店铺.csv");
  JobJournal journal;
  std::string error;
  ASSERT_TRUE(
      journal.Open(JobJournal::PathFor(package), 5, {ItemEntry(1), ItemEntry(2)}, {}, &error))
      << error;
  journal.Close();
  const std::filesystem::path options = OptionsFilePath(home_.path()).parent_path();
  ASSERT_TRUE(MakeFolder(options));
  ASSERT_TRUE(UnfinishedJobPaths(options / UnfinishedJobPaths::kFileName).Add(package, &error))
      << error;

  seam_.Then(ScriptedSeam::Press(QMessageBox::Yes));
  ASSERT_TRUE(StartProgram());
  ASSERT_TRUE(PumpUntil([&] { return !seam_.shown.empty(); }));
  EXPECT_TRUE(seam_.shown[0].text.contains(FromUtf8("发现未完成的任务")));
  EXPECT_TRUE(seam_.shown[0].text.contains(FromUtf8(package))) << seam_.shown[0].text.toStdString();
  // 是 puts its entries back and its path into the output box, ready to continue.
  ASSERT_TRUE(PumpUntil([&] { return OutputBox()->text().toStdString() == package; }));
  ASSERT_TRUE(PumpUntil([&] { return window().list().RowCount() == 2; }));
  EXPECT_EQ(seam_.shown.size(), 1u);
}

}  // namespace
}  // namespace corvane::app
