// The navigation bar as a seller clicks it: the page, the selected tab, the strip, the mode
// texts and hints, the exit tab; and the address box's two handlers.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/collect_panel.h"
#include "app/qt_text.h"
#include "app_fixture.h"
#include "base/activity_log.h"
#include "collect/item_list.h"
#include "ui/navigation_bar.h"

namespace corvane::app {
namespace {

// Gives each test a started window and reads the state the tests compare: label, description and
// selected tab.
class AddressModesTest : public AppFixture {
 protected:
  // A failed ASSERT in SetUp makes gtest skip the test body, so no test runs on a window that did
  // not start.
  void SetUp() override { ASSERT_TRUE(StartProgram()); }
  // Reads the accessible name of the box, so the mode's label is checked as a screen reader would
  // get it.
  QString Label() const { return AddressBox()->accessibleName(); }
  QString Description() const { return Find<QLabel>("透明标签14")->text(); }
  int SelectedTab() { return window().navigation_bar()->SelectedIndex(); }
  void ClickIntoAddressBox() { QTest::mouseClick(AddressBox(), Qt::LeftButton); }
  void LeaveAddressBox() {
    // The event is sent straight to the box, so the test does not depend on which window the
    // desktop gives the focus. sendEvent does not take ownership, so the event can live on the
    // stack.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(AddressBox(), &out);
  }
};

TEST_F(AddressModesTest, TheSelectedTabAlwaysStandsForThePageShown) {
  // Start-up: the collect page without a mode, which no tab stands for.
  EXPECT_EQ(window().current_page(), Page::kCollect);
  // Index 0 stands for no selected tab, so the value of each tab in the table below must differ
  // from 0.
  EXPECT_EQ(SelectedTab(), 0);
  EXPECT_EQ(window().address_mode(), AddressMode::kNone);

  struct Case {
    BannerTab tab;
    Page page;
    AddressMode mode;
    const char* label;
    const char* hint;
    const char* description;
  };
  // The rows run in order on one window, so each starts from the state the row before left. The
  // start, settings and help tabs keep the mode: settings after the category tab still shows the
  // category label and hint. That is why the first and last rows press the same tab but expect
  // different modes.
  const Case cases[] = {
      {BannerTab::kStart, Page::kStart, AddressMode::kNone, "商品地址：", "请输入宝贝地址", ""},
      {BannerTab::kItem, Page::kCollect, AddressMode::kItem, "宝贝地址：", "请输入宝贝地址",
       "【单个模式】 就是指定采集一个点宝贝 输入该宝贝地址即可进行采集 可以添加多个"},
      {BannerTab::kCategory, Page::kCollect, AddressMode::kCategory, "列表地址：", "请输入列表地址",
       "【列表模式】 就是仅仅采集某个店铺的一个分类 输入分类的网页地址即可进行采集"},
      {BannerTab::kSettings, Page::kSettings, AddressMode::kCategory, "列表地址：",
       "请输入列表地址", "可以对采集的一些信息进行设置"},
      {BannerTab::kShop, Page::kCollect, AddressMode::kShop, "店铺地址：", "请输入店铺地址",
       "【店铺模式】 就是采集整个店铺的所有宝贝 只需输入店铺的首页地址即可进行采集"},
      {BannerTab::kHelp, Page::kHelp, AddressMode::kShop, "店铺地址：", "请输入店铺地址", ""},
      {BannerTab::kStart, Page::kStart, AddressMode::kShop, "店铺地址：", "请输入店铺地址", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.tab));
    PressTab(c.tab);
    EXPECT_EQ(window().current_page(), c.page);
    EXPECT_EQ(SelectedTab(), static_cast<int>(c.tab));
    EXPECT_EQ(window().address_mode(), c.mode);
    EXPECT_EQ(Label(), FromUtf8(c.label));
    EXPECT_EQ(AddressBox()->text(), FromUtf8(c.hint));
    EXPECT_EQ(Description(), FromUtf8(c.description));
  }
}

TEST_F(AddressModesTest, TheExitTabAsksOnEveryClickAndCancelSelectsThePreviousTabAgain) {
  bool exited = false;
  QObject::connect(&window(), &MainWindow::ExitRequested, [&] { exited = true; });
  // From start-up (no tab selected), then from the shop tab: 取 消 each time.
  for (BannerTab before : {BannerTab::kExit, BannerTab::kShop}) {
    if (before != BannerTab::kExit) PressTab(before);
    const int selected = SelectedTab();
    // The second click shows that the exit tab was really deselected and asks again when it is
    // clicked again.
    for (int click = 1; click <= 2; ++click) {
      SCOPED_TRACE(click);
      // Cleared for each click, so that the size of 1 below counts the dialogs of this click.
      seam_.shown.clear();
      PressTab(BannerTab::kExit);
      ASSERT_EQ(seam_.shown.size(), 1u);
      EXPECT_EQ(seam_.shown[0].title, FromUtf8("退出程序？"));
      EXPECT_FALSE(exited);
      EXPECT_EQ(SelectedTab(), selected);
      EXPECT_EQ(window().current_page(), Page::kCollect);
    }
  }
  EXPECT_EQ(window().address_mode(), AddressMode::kShop);
  // "确 定" ends the program.
  seam_.Then(ScriptedSeam::Accept());
  PressTab(BannerTab::kExit);
  EXPECT_TRUE(exited);
}

TEST_F(AddressModesTest, AnotherModeReplacesTheAddressAndTheSameModeKeepsIt) {
  PressTab(BannerTab::kCategory);
  AddressBox()->setText(QStringLiteral("http://shop1.localhost/category-2.htm"));
  // The category tab is already selected, so a typed address must survive a second press.
  PressTab(BannerTab::kCategory);
  EXPECT_EQ(AddressBox()->text(), QStringLiteral("http://shop1.localhost/category-2.htm"));
  PressTab(BannerTab::kItem);
  AddressBox()->setText(QStringLiteral("http://item.localhost/item.htm?id=1"));
  // Going from item to shop mode discards the typed item address and puts the shop hint in its
  // place.
  PressTab(BannerTab::kShop);
  EXPECT_EQ(AddressBox()->text(), FromUtf8("请输入店铺地址"));
}

TEST_F(AddressModesTest, ClickingIntoAnyHintEmptiesTheBoxAndLeavingItEmptyRestoresTheHint) {
  // Before any mode: the single-item hint goes, and an empty box stays empty.
  ClickIntoAddressBox();
  EXPECT_EQ(AddressBox()->text(), QString());
  LeaveAddressBox();
  EXPECT_EQ(AddressBox()->text(), QString());

  PressTab(BannerTab::kItem);
  AddressBox()->setText(FromUtf8("请输入店铺地址"));  // a hint of another mode
  ClickIntoAddressBox();
  EXPECT_EQ(AddressBox()->text(), QString());
  LeaveAddressBox();
  // The hint that returns belongs to the current mode, not the shop hint that was cleared.
  EXPECT_EQ(AddressBox()->text(), FromUtf8("请输入宝贝地址"));

  // Text that is not a hint must survive both handlers, clicking in as well as leaving.
  AddressBox()->setText(QStringLiteral("http://x/"));
  ClickIntoAddressBox();
  LeaveAddressBox();
  EXPECT_EQ(AddressBox()->text(), QStringLiteral("http://x/"));
}

TEST_F(AddressModesTest, AddingWithoutAModeSaysWhatToDo) {
  // The address itself is a proper demo item, which leaves the missing mode as the reason for the
  // message.
  AddressBox()->setText(QString::fromStdString(demo_.Addresses().item));
  ButtonNamed("添加到列表")->click();
  ASSERT_EQ(seam_.shown.size(), 1u);
  EXPECT_EQ(seam_.shown[0].title, FromUtf8("提示"));
  EXPECT_TRUE(seam_.shown[0].text.contains(FromUtf8("单个采集")));
  // An invalid future shows that no listing was started.
  EXPECT_FALSE(window().collect_panel()->last_add().valid());
}

// "添加到列表" while the box still shows its hint is a wrong address, said as one in every mode,
// never as a page that could not be read.
TEST_F(AddressModesTest, AddingTheHintSaysTheAddressIsWrongInEachMode) {
  const struct {
    BannerTab tab;
    const char* line;
  } kModes[] = {
      {BannerTab::kItem, "  地址输入不正确，未识别到宝贝！\r\n"},
      {BannerTab::kCategory, "  分类地址输入不正确，未识别到宝贝！\r\n"},
      {BannerTab::kShop, "  店铺地址输入不正确，未识别到宝贝！\r\n"},
  };
  for (const auto& m : kModes) {
    PressTab(m.tab);
    const size_t before = window().log().Lines().size();
    ButtonNamed("添加到列表")->click();
    ASSERT_TRUE(window().collect_panel()->last_add().valid());
    EXPECT_EQ(window().collect_panel()->last_add().get(), AddOutcome::kNotRecognised);
    ASSERT_TRUE(PumpUntil([&] { return window().log().Lines().size() > before; }));
    const std::vector<std::string> lines = window().log().Lines();
    EXPECT_TRUE(lines.back().ends_with(m.line)) << lines.back();
    EXPECT_EQ(lines.size(), before + 1);
  }
  EXPECT_EQ(window().list().RowCount(), 0);
}

}  // namespace
}  // namespace corvane::app
