// "检查更新" through the window: a package copied with "生成数据包", the simulator changing
// items, the check's table, and "生成更新数据包" writing the package with today's price.

#include "app/package_check_dialog.h"

#include <gtest/gtest.h>

#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <filesystem>

#include "app/job_panel.h"
#include "app/qt_text.h"
#include "app_fixture.h"
#include "base/encoding.h"
#include "base/files.h"
#include "sandbox/item_drift.h"
#include "sandbox/sandbox.h"
#include "support/package_csv.h"

namespace corvane::app {
namespace {

class PackageCheckDialogTest : public AppFixture {
 protected:
  // Items the simulator has on sale, from the fixture's entries.
  std::vector<ItemRow> OnSaleEntries(int count) {
    std::vector<ItemRow> rows;
    for (int n = 1; static_cast<int>(rows.size()) < count; ++n) {
      const ItemRow row = ItemEntry(n);
      if (demo_.simulator()->Item(row[kIdColumn]).approve_status == "onsale") rows.push_back(row);
    }
    return rows;
  }
  std::string Package() const { return (home_.path() / "csv1368671415.csv").string(); }
};

TEST_F(PackageCheckDialogTest, TheTableShowsTheChangesAndTheUpdatedPackageHoldsThem) {
  ASSERT_TRUE(StartProgram());
  const std::vector<ItemRow> entries = OnSaleEntries(3);
  for (const ItemRow& row : entries) window().list().Append(row);
  int idle = 0;
  QObject::connect(window().job_panel(), &JobPanel::JobIdle, [&idle] { ++idle; });
  Find<QPushButton>("开始")->click();
  ASSERT_TRUE(PumpUntil([&] { return idle == 1; }));
  ASSERT_TRUE(std::filesystem::is_regular_file(Package()));

  // A month later.
  const std::string raised = entries[0][kIdColumn];
  const std::string gone = entries[1][kIdColumn];
  sandbox::DriftOptions drift;
  drift.forced[raised] = sandbox::ItemDrift::kPriceUp;
  drift.forced[gone] = sandbox::ItemDrift::kTakenDown;
  demo_.simulator()->SetDrift(drift);
  const std::string new_price = demo_.simulator()->Item(raised).price;

  ButtonNamed("检查更新")->click();
  auto* dialog = window().findChild<PackageCheckDialog*>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_FALSE(dialog->findChild<QPushButton*>(FromUtf8("生成更新数据包"))->isEnabled());
  auto* progress = dialog->findChild<QProgressBar*>(FromUtf8("检查进度"));
  EXPECT_TRUE(progress->text().isEmpty());  // no "0/1" before any check
  seam_.Then(ScriptedSeam::ChooseFile(FromUtf8(Package())));
  dialog->findChild<QPushButton*>(FromUtf8("选择数据包"))->click();
  EXPECT_TRUE(dialog->checking());
  ASSERT_TRUE(PumpUntil([&] { return dialog->outcome().has_value(); }));
  EXPECT_EQ(progress->text().toStdString(), "3/3");

  auto* table = dialog->findChild<QTableWidget*>(FromUtf8("变动表"));
  ASSERT_EQ(table->rowCount(), 2) << "the unchanged item has no row";
  int raised_row = -1, gone_row = -1;
  for (int row = 0; row < table->rowCount(); ++row) {
    const int index = table->item(row, 0)->text().toInt();
    const std::string id = dialog->outcome()->items[index - 1].item_id;
    if (id == raised) raised_row = row;
    if (id == gone) gone_row = row;
  }
  ASSERT_GE(raised_row, 0);
  ASSERT_GE(gone_row, 0);
  EXPECT_TRUE(table->item(raised_row, 2)->text().startsWith(FromUtf8("价格变动")));
  EXPECT_TRUE(table->item(raised_row, 3)->text().endsWith(FromUtf8(" → " + new_price)))
      << table->item(raised_row, 3)->text().toStdString();
  EXPECT_EQ(table->item(gone_row, 2)->text(), FromUtf8("已下架"));
  EXPECT_NE(table->item(gone_row, 2)->background(), table->item(gone_row, 0)->background());

  // "生成更新数据包" into a new file, written off the window thread and then worded.
  const std::string updated = (home_.path() / "updated.csv").string();
  auto* update = dialog->findChild<QPushButton*>(FromUtf8("生成更新数据包"));
  ASSERT_TRUE(update->isEnabled());
  int written = 0;
  QObject::connect(dialog, &PackageCheckDialog::WriteShown, [&written] { ++written; });
  seam_.Then(ScriptedSeam::ChooseFile(FromUtf8(updated)));
  update->click();
  ASSERT_TRUE(PumpUntil([&] { return written == 1; }));
  ASSERT_FALSE(seam_.shown.empty());
  EXPECT_TRUE(seam_.shown.back().text.startsWith(FromUtf8("更新数据包已生成：")))
      << seam_.shown.back().text.toStdString();
  const auto rows = testing_support::ParseCsv(GbkToUtf8(ReadWholeFile(updated).value_or("")));
  ASSERT_EQ(rows.size(), 3u + entries.size());
  int found = 0;
  for (size_t row = 3; row < rows.size(); ++row) {
    if (rows[row][36] == raised) {
      EXPECT_EQ(rows[row][7], new_price);
      ++found;
    }
    if (rows[row][36] == gone) {
      EXPECT_EQ(rows[row][17], "1");
      ++found;
    }
  }
  EXPECT_EQ(found, 2);
}

// The package is read on the check's own thread, so what the read refuses reaches the dialog as
// the check's end, worded as a notice; nothing is checked and the dialog is ready again.
TEST_F(PackageCheckDialogTest, APackageTheReadRefusesIsNamedInANotice) {
  ASSERT_TRUE(StartProgram());
  const std::string other = (home_.path() / "other.csv").string();
  ASSERT_TRUE(WriteFileWhole(other, Utf8ToGbk("宝贝名称,价格\r\n")));
  ButtonNamed("检查更新")->click();
  auto* dialog = window().findChild<PackageCheckDialog*>();
  ASSERT_NE(dialog, nullptr);
  int shown = 0;
  QObject::connect(dialog, &PackageCheckDialog::CheckShown, [&shown] { ++shown; });
  const size_t notices = seam_.shown.size();
  seam_.Then(ScriptedSeam::ChooseFile(FromUtf8(other)));
  dialog->findChild<QPushButton*>(FromUtf8("选择数据包"))->click();
  ASSERT_TRUE(PumpUntil([&] { return shown == 1; }));
  ASSERT_GT(seam_.shown.size(), notices);
  EXPECT_TRUE(seam_.shown.back().text.startsWith(FromUtf8("不是 Corvane 生成的数据包")))
      << seam_.shown.back().text.toStdString();
  EXPECT_FALSE(dialog->checking());
  EXPECT_FALSE(dialog->outcome().has_value());
  EXPECT_TRUE(dialog->findChild<QPushButton*>(FromUtf8("选择数据包"))->isEnabled());
  EXPECT_FALSE(dialog->findChild<QPushButton*>(FromUtf8("生成更新数据包"))->isEnabled());
  EXPECT_FALSE(std::filesystem::exists(other + ".lock"));
}

}  // namespace
}  // namespace corvane::app
