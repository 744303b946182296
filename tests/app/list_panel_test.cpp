// The collect page: "添加到列表" in each mode against the simulator, the list panel's commands
// through the dialog seam, "更改" and the popup menu "列表菜单".

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <fstream>

#include "app/collect_panel.h"
#include "app/qt_text.h"
#include "app_fixture.h"
#include "base/encoding.h"
#include "base/files.h"
#include "collect/list_file.h"
#include "copyjob/copy_job.h"
#include "net/local_server.h"

namespace corvane::app {
namespace {

class ListPanelTest : public AppFixture {
 protected:
  void SetUp() override { ASSERT_TRUE(StartProgram()); }
  // Chooses the mode's tab, types the address and presses "添加到列表"; waits for the listing.
  void Add(int tab, const std::string& address) {
    PressTab(tab);
    AddressBox()->setText(QString::fromStdString(address));
    ButtonNamed("添加到列表")->click();
    ASSERT_TRUE(window().collect_panel()->last_add().valid());
    ASSERT_TRUE(PumpUntil([&] {
      return window().collect_panel()->last_add().wait_for(std::chrono::seconds(0)) ==
             std::future_status::ready;
    }));
    ASSERT_TRUE(PumpUntil(
        [&] { return CountLabel()->text() == QString::number(window().list().RowCount()); }));
  }
  QAction* MenuEntry(const char* text) {
    for (QAction* action : window().collect_panel()->ListMenu()->actions()) {
      if (action->text() == FromUtf8(text)) return action;
    }
    return nullptr;
  }
  std::string Path(const char* name) const { return (home_.path() / name).string(); }
  // "导入列表" with the file chosen; waits until the panel has said how it went. With `replace`,
  // the file gives entries for a list that is not empty: the question whether to replace it
  // comes first and gets that answer.
  void Import(const std::string& path,
              std::optional<QMessageBox::StandardButton> replace = std::nullopt) {
    const size_t before = seam_.shown.size();
    seam_.Then(ScriptedSeam::ChooseFile(QString::fromStdString(path)));
    if (replace) seam_.Then(ScriptedSeam::Press(*replace));
    ButtonNamed("导入列表")->click();
    const size_t dialogs = replace == QMessageBox::Yes ? 3 : 2;
    ASSERT_TRUE(PumpUntil([&] { return seam_.shown.size() >= before + dialogs; }));
    PumpFor(std::chrono::milliseconds(20));
  }
};

TEST_F(ListPanelTest, AnItemACategoryAndAShopBecomeRowsAndTheCountFollows) {
  const DemoAddresses addresses = demo_.Addresses();
  Add(2, addresses.item);
  ASSERT_EQ(window().list().RowCount(), 1);
  EXPECT_EQ(window().list().Row(0)[kIdColumn], "16754107919");
  EXPECT_EQ(window().list().Row(0)[kAddressColumn], addresses.item);
  EXPECT_FALSE(window().list().Row(0)[kNameColumn].empty());

  Add(3, addresses.category);
  const int after_category = window().list().RowCount();
  EXPECT_GT(after_category, 1);
  Add(4, addresses.shop);
  EXPECT_GT(window().list().RowCount(), after_category);
  EXPECT_EQ(CountLabel()->text(), QString::number(window().list().RowCount()));
  EXPECT_EQ(CountLabel()->accessibleName(),
            FromUtf8("宝贝数：") + QString::number(window().list().RowCount()));
  auto* view = Find<QTableView>("超级列表框1");
  EXPECT_EQ(view->model()->rowCount(), window().list().RowCount());
  EXPECT_TRUE(seam_.shown.empty());  // collection reports to the log only
}

TEST_F(ListPanelTest, TheWindowKeepsAnsweringWhileAnItemPageIsSlow) {
  LocalServer slow;
  slow.server().Get("/item.htm", [&slow](const httplib::Request&, httplib::Response& response) {
    slow.Hold(std::chrono::seconds(100));  // until the server stops
    response.set_content("<title>慢慢来的宝贝</title><script>itemId:\"42\",</script>",
                         "text/html; charset=utf-8");
  });
  ASSERT_TRUE(slow.Start());
  PressTab(2);
  AddressBox()->setText(QString::fromStdString(slow.Url("/item.htm")));
  ButtonNamed("添加到列表")->click();  // returns at once
  bool ticked = false;
  QTimer::singleShot(50, [&] { ticked = true; });
  ASSERT_TRUE(PumpUntil([&] { return ticked; }));
  EXPECT_NE(window().collect_panel()->last_add().wait_for(std::chrono::seconds(0)),
            std::future_status::ready);
  EXPECT_EQ(window().list().RowCount(), 0);

  slow.Stop();  // the page arrives
  ASSERT_TRUE(PumpUntil([&] { return CountLabel()->text() == QStringLiteral("1"); }));
  EXPECT_EQ(window().list().Row(0)[kIdColumn], "42");
}

TEST_F(ListPanelTest, AnUnrecognisedAddressIsLoggedAndAddsNothing) {
  // Add returns normally here: the future still becomes ready, and the label's 0 matches the empty
  // list.
  Add(4, "ftp://shop1.localhost/");  // a scheme collection does not read
  EXPECT_EQ(window().list().RowCount(), 0);
  bool logged = false;
  for (const std::string& line : window().log().Lines()) {
    // Searched as a part of the line, so whatever else the log puts around the message does not
    // matter.
    logged |= line.find("店铺地址输入不正确，未识别到宝贝！") != std::string::npos;
  }
  EXPECT_TRUE(logged);
}

// Takes two rows out to a file and back in, one of them with an empty price, to show that order
// and empty fields survive the round trip.
TEST_F(ListPanelTest, ExportedListsImportBackThroughTheDialogs) {
  window().list().Append({"甲", "1.00", "http://a/1", "1"});
  window().list().Append({"乙", "", "http://a/2", "2"});
  seam_.Then(ScriptedSeam::ChooseFile(QString::fromStdString(Path("list.txt"))));
  ButtonNamed("导出列表")->click();
  ASSERT_EQ(seam_.shown.size(), 2u);  // the dialog, then the message
  EXPECT_EQ(seam_.shown[1].text, FromUtf8("宝贝列表已经成功导出！"));
  // value_or turns a missing file into an empty text, so the comparison fails instead of the test
  // reading an empty optional.
  EXPECT_EQ(ReadWholeFile(Path("list.txt")).value_or(""), FormatListFile(window().list().Rows()));

  ButtonNamed("清空")->click();
  ASSERT_TRUE(PumpUntil([&] { return CountLabel()->text() == QStringLiteral("0"); }));
  Import(Path("list.txt"));
  // Two entries from the export and two from the import make 4, so the import's message is at
  // index 3.
  ASSERT_EQ(seam_.shown.size(), 4u);
  EXPECT_EQ(seam_.shown[3].title, FromUtf8("温馨提示："));
  EXPECT_EQ(seam_.shown[3].text, FromUtf8("已经成功导入宝贝列表！"));
  ASSERT_EQ(window().list().RowCount(), 2);
  EXPECT_EQ(window().list().Row(1), (ItemRow{"乙", "", "http://a/2", "2"}));
  ASSERT_TRUE(PumpUntil([&] { return CountLabel()->text() == QStringLiteral("2"); }));

  // A cancelled dialog changes nothing; an empty list asks for no file at all.
  ButtonNamed("导入列表")->click();
  // No answer was scripted for this click, which the seam treats as a cancelled dialog.
  EXPECT_EQ(window().list().RowCount(), 2);
  ButtonNamed("清空")->click();
  // Counted after the list was cleared; the export must leave this number as it is, with neither
  // dialog nor message.
  const size_t shown = seam_.shown.size();
  ButtonNamed("导出列表")->click();
  EXPECT_EQ(seam_.shown.size(), shown);
}

TEST_F(ListPanelTest, DeleteRemovesTheRowsSelectedInTheView) {
  for (const char* name : {"a", "b", "c"}) window().list().Append({name, "", "", name});
  auto* view = Find<QTableView>("超级列表框1");
  ASSERT_TRUE(PumpUntil([&] { return view->model()->rowCount() == 3; }));
  view->selectRow(1);
  ButtonNamed("删除")->click();
  ASSERT_EQ(window().list().RowCount(), 2);
  EXPECT_EQ(window().list().Row(1)[kNameColumn], "c");
  ASSERT_TRUE(PumpUntil([&] { return CountLabel()->text() == QStringLiteral("2"); }));
}

TEST_F(ListPanelTest, DeleteActsOnTheSelectedEntriesEvenWhenTheirRowsMovedMeanwhile) {
  for (const char* name : {"a", "b", "c"}) window().list().Append({name, "", "", name});
  auto* view = Find<QTableView>("超级列表框1");
  ASSERT_TRUE(PumpUntil([&] { return view->model()->rowCount() == 3; }));
  view->selectRow(1);  // "b"
  // A change the view has not caught up with yet: "b" is now the list's first row.
  window().list().DeleteEntries({window().list().EntryRows()[0].first});
  ButtonNamed("删除")->click();
  ASSERT_EQ(window().list().RowCount(), 1);
  EXPECT_EQ(window().list().Row(0)[kNameColumn], "c");
}

TEST_F(ListPanelTest, ImportReadsGbkAndUtf8NamesBadLinesAndKeepsTheListWhenNothingIsUsable) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<ItemRow> rows;  // empty: the list stays as it was
    const char* title;
    std::vector<const char*> says;
  };
  const Case cases[] = {
      {"utf-8 with a bad line",
       "甲||1||1.00||http://a/1\r\n坏行\r\n乙||2||||http://a/2",
       {{"甲", "1.00", "http://a/1", "1"}, {"乙", "", "http://a/2", "2"}},
       "温馨提示：",
       {"已经成功导入宝贝列表！", "导入 2 个宝贝", "1 行无法使用", "第 2 行"}},
      {"gbk",
       Utf8ToGbk("丙||3||2.00||http://a/3"),
       {{"丙", "2.00", "http://a/3", "3"}},
       "温馨提示：",
       {"已经成功导入宝贝列表！"}},
      {"no usable line",
       "x\r\ny||z\r\n",
       {},
       "提示",
       {"没有可以使用的宝贝", "列表未改动", "第 1 行"}},
      {"oversized", std::string(17u << 20, 'x'), {}, "提示", {"太大", "列表未改动"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window().list().Clear();
    window().list().Append({"旧的宝贝", "", "http://a/0", "0"});
    { std::ofstream(Path("import.txt"), std::ios::binary) << c.bytes; }
    // A file with entries asks before it replaces the list.
    Import(Path("import.txt"), c.rows.empty() ? std::nullopt : std::optional(QMessageBox::Yes));
    const ScriptedSeam::Shown& message = seam_.shown.back();
    EXPECT_EQ(message.title, FromUtf8(c.title));
    for (const char* piece : c.says) EXPECT_TRUE(message.text.contains(FromUtf8(piece))) << piece;
    const std::vector<ItemRow> expected =
        c.rows.empty() ? std::vector<ItemRow>{{"旧的宝贝", "", "http://a/0", "0"}} : c.rows;
    EXPECT_EQ(window().list().Rows(), expected);
  }
  // Nothing there, or no file, is named with its path and changes nothing.
  std::filesystem::create_directory(Path("folder.txt"));
  for (const char* name : {"missing.txt", "folder.txt"}) {
    SCOPED_TRACE(name);
    Import(Path(name));
    const ScriptedSeam::Shown& message = seam_.shown.back();
    EXPECT_EQ(message.title, FromUtf8("提示"));
    EXPECT_TRUE(message.text.startsWith(FromUtf8("不是可以读取的宝贝列表文件：")))
        << message.text.toStdString();
    EXPECT_TRUE(message.text.endsWith(FromUtf8(name))) << message.text.toStdString();
    EXPECT_EQ(window().list().Rows(), (std::vector<ItemRow>{{"旧的宝贝", "", "http://a/0", "0"}}));
  }
}

// A list larger than a job: one job's worth is loaded, the rest is counted and named, and a list
// that is not empty is replaced only when the seller says so.
TEST_F(ListPanelTest, AFileLargerThanAJobLoadsOneJobAndSaysHowManyWereLeftOut) {
  std::string bytes;
  for (int n = 1; n <= 5000; ++n) {
    bytes += "宝贝" + std::to_string(n) + "||" + std::to_string(n) + "||1.00||http://a/" +
             std::to_string(n) + "\r\n";
  }
  { std::ofstream(Path("big.txt"), std::ios::binary) << bytes; }
  const ItemRow old_row{"旧的宝贝", "", "http://a/0", "0"};
  window().list().Append(old_row);

  Import(Path("big.txt"), QMessageBox::No);
  const ScriptedSeam::Shown& question = seam_.shown.back();
  EXPECT_EQ(question.title, FromUtf8("提示"));
  EXPECT_TRUE(question.text.contains(FromUtf8("列表中已有 1 个宝贝")))
      << question.text.toStdString();
  EXPECT_EQ(question.buttons, QStringList({FromUtf8("是"), FromUtf8("否")}));
  EXPECT_EQ(window().list().Rows(), std::vector<ItemRow>{old_row});  // 否: nothing changed

  Import(Path("big.txt"), QMessageBox::Yes);
  ASSERT_EQ(window().list().RowCount(), static_cast<int>(kJobEntryLimit));
  EXPECT_EQ(window().list().Row(999)[kIdColumn], "1000");
  const ScriptedSeam::Shown& message = seam_.shown.back();
  EXPECT_EQ(message.title, FromUtf8("温馨提示："));
  for (const char* piece : {"导入 1000 个宝贝", "另有 4000 个宝贝没有导入", "另做一次任务复制"}) {
    EXPECT_TRUE(message.text.contains(FromUtf8(piece))) << piece << message.text.toStdString();
  }
  EXPECT_EQ(window().list().RowCount(), CopyJob::kMaxItems);  // what one job takes
}

// The list files' dialogs open in the package folder, then where the last list file was; never in
// the folder the program was started from.
TEST_F(ListPanelTest, ListDialogsOpenInThePackageFolderThenWhereTheLastListWas) {
  ASSERT_NE(std::filesystem::current_path(), home_.path());
  window().list().Append({"甲", "1.00", "http://a/1", "1"});
  const std::filesystem::path lists = home_.path() / "lists";
  std::filesystem::create_directories(lists);
  QString folder;
  seam_.Then(ScriptedSeam::ChooseFile(QString::fromStdString((lists / "a.txt").string()), &folder));
  ButtonNamed("导出列表")->click();
  EXPECT_EQ(PathFromQt(folder), startup_.package_folder());
  ASSERT_TRUE(std::filesystem::exists(lists / "a.txt"));

  ButtonNamed("清空")->click();
  folder.clear();
  Import((lists / "a.txt").string());
  // The next dialog (cancelled) opens where that list was.
  seam_.Then(ScriptedSeam::CancelInFolder(&folder));
  ButtonNamed("导入列表")->click();
  EXPECT_EQ(PathFromQt(folder), lists);
}

// Covers four outcomes of the file dialog in turn: a name taken or refused, a cancelled dialog,
// and an existing file declined and then accepted.
TEST_F(ListPanelTest, ChangeAppendsCsvAndRefusesANameWithoutBase) {
  struct Case {
    std::string chosen;
    std::string box;  // empty: refused with the message
  };
  const std::string folder = home_.path().string();
  // A name without extension gets ".csv" added, one that ends in it stays as it is even with
  // another dot inside, and the third, whose folder has a dot, leaves the box empty.
  const Case cases[] = {{folder + "/shop", folder + "/shop.csv"},
                        {folder + "/shop.v2.csv", folder + "/shop.v2.csv"},
                        {folder + "/my.files/shop", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    // Cleared for each case so that index 0 is the dialog and index 1 the message.
    seam_.shown.clear();
    seam_.Then(ScriptedSeam::ChooseFile(QString::fromStdString(c.chosen)));
    ButtonNamed("更改")->click();
    // The box shows the system's own separators, so the expected path is converted too. For the
    // refused case this also shows that the path of the case before is gone.
    EXPECT_EQ(OutputBox()->text(), QDir::toNativeSeparators(FromUtf8(c.box)));
    if (c.box.empty()) {
      ASSERT_EQ(seam_.shown.size(), 2u);
      EXPECT_EQ(seam_.shown[1].title, FromUtf8("提示"));
      EXPECT_EQ(seam_.shown[1].text, FromUtf8("请检查文件名是否正确！"));
    }
  }
  // Cancelled: the box keeps its text.
  OutputBox()->setText(QStringLiteral("kept.csv"));
  ButtonNamed("更改")->click();
  EXPECT_EQ(OutputBox()->text(), QStringLiteral("kept.csv"));

  // An existing file (named without ".csv" in the dialog) is taken only after 是.
  { std::ofstream(folder + "/exists.csv") << "old"; }
  // No has to come first: it expects the box to hold "kept.csv" still, and Yes overwrites that
  // text.
  for (QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
    seam_.shown.clear();
    seam_.Then(ScriptedSeam::ChooseFile(QString::fromStdString(folder + "/exists")));
    // The scripted answers are used in order: the first picks the file, the second presses a
    // button of the question.
    seam_.Then(ScriptedSeam::Press(answer));
    ButtonNamed("更改")->click();
    ASSERT_EQ(seam_.shown.size(), 2u);
    EXPECT_TRUE(seam_.shown[1].text.contains(FromUtf8("已经存在")));
    EXPECT_EQ(seam_.shown[1].buttons, QStringList({FromUtf8("是"), FromUtf8("否")}));
    EXPECT_EQ(OutputBox()->text(), answer == QMessageBox::Yes
                                       ? QDir::toNativeSeparators(FromUtf8(folder + "/exists.csv"))
                                       : QStringLiteral("kept.csv"));
  }
}

TEST_F(ListPanelTest, ThePopupMenuCopiesOpensAndShowsTheSpreadsheet) {
  QStringList entries;
  for (QAction* action : window().collect_panel()->ListMenu()->actions()) {
    // Separators have no text to compare, so they are written as "-"; the menu is expected to end
    // with one.
    entries << (action->isSeparator() ? QStringLiteral("-") : action->text());
  }
  EXPECT_EQ(entries, QStringList({FromUtf8("导出宝贝列表"), FromUtf8("用IE打开宝贝链接"),
                                  FromUtf8("用EXCEL打开宝贝列表"), "-", FromUtf8("复制宝贝地址"),
                                  FromUtf8("复制宝贝名称"), FromUtf8("删除选中宝贝"), "-"}));

  // No current row: empty text.
  QApplication::clipboard()->setText(QStringLiteral("before"));
  // The clipboard was filled with "before", so an empty text afterwards proves that the command
  // wrote to it rather than doing nothing.
  MenuEntry("复制宝贝名称")->trigger();
  EXPECT_EQ(QApplication::clipboard()->text(), QString());

  window().list().Append({"青花瓷茶杯", "128.00", "http://item.localhost/item.htm?id=7", "7"});
  auto* view = Find<QTableView>("超级列表框1");
  ASSERT_TRUE(PumpUntil([&] { return view->model()->rowCount() == 1; }));
  // Selecting the row also makes it the current one, which the copy and open commands go by.
  view->selectRow(0);
  MenuEntry("复制宝贝名称")->trigger();
  EXPECT_EQ(QApplication::clipboard()->text(), FromUtf8("青花瓷茶杯"));
  MenuEntry("复制宝贝地址")->trigger();
  EXPECT_EQ(QApplication::clipboard()->text(),
            QStringLiteral("http://item.localhost/item.htm?id=7"));
  MenuEntry("用IE打开宝贝链接")->trigger();
  MenuEntry("用EXCEL打开宝贝列表")->trigger();
  ASSERT_EQ(seam_.opened.size(), 2u);
  EXPECT_EQ(seam_.opened[0].toString(), QStringLiteral("http://item.localhost/item.htm?id=7"));
  // toLocalFile gives forward slashes on every system, so the path is converted before it is
  // compared with a native one.
  EXPECT_EQ(QDir::toNativeSeparators(seam_.opened[1].toLocalFile()).toStdString(),
            Path("temp.xlsx"));
  EXPECT_TRUE(std::filesystem::is_regular_file(Path("temp.xlsx")));

  // Without a program that opens it, the seller is told.
  seam_.open_succeeds = false;
  // Drops what was shown so far. The command opens no dialog of its own, so the failure message is
  // the only entry expected.
  seam_.shown.clear();
  MenuEntry("用EXCEL打开宝贝列表")->trigger();
  ASSERT_EQ(seam_.shown.size(), 1u);
  EXPECT_TRUE(seam_.shown[0].text.contains(FromUtf8("无法打开")));
  EXPECT_TRUE(seam_.shown[0].text.contains(QString::fromStdString(Path("temp.xlsx"))));
}

}  // namespace
}  // namespace corvane::app
