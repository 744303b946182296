// The navigation tabs: pages, mode texts, hints, and the address box's two handlers.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

#include "app/qt_text.h"
#include "app_fixture.h"

namespace corvane::app {
namespace {

class AddressModesTest : public AppFixture {
 protected:
  void SetUp() override { ASSERT_TRUE(StartProgram()); }
  QString Label() const { return AddressBox()->accessibleName(); }
  QString Description() const { return Find<QLabel>("透明标签14")->text(); }
};

TEST_F(AddressModesTest, EachTabShowsItsPageDescriptionLabelAndHint) {
  struct Case {
    int tab;
    MainWindow::Page page;
    AddressMode mode;
    const char* label;
    const char* hint;
    const char* description;
  };
  const Case cases[] = {
      {2, MainWindow::kCollectPage, AddressMode::kItem, "宝贝地址：", "请输入宝贝地址",
       "【单个模式】 就是指定采集一个点宝贝 输入该宝贝地址即可进行采集 可以添加多个"},
      {3, MainWindow::kCollectPage, AddressMode::kCategory, "列表地址：", "请输入列表地址",
       "【列表模式】 就是仅仅采集某个店铺的一个分类 输入分类的网页地址即可进行采集"},
      {5, MainWindow::kSettingsPage, AddressMode::kCategory, "列表地址：", "请输入列表地址",
       "可以对采集的一些信息进行设置"},
      {4, MainWindow::kCollectPage, AddressMode::kShop, "店铺地址：", "请输入店铺地址",
       "【店铺模式】 就是采集整个店铺的所有宝贝 只需输入店铺的首页地址即可进行采集"},
      {6, MainWindow::kHelpPage, AddressMode::kShop, "店铺地址：", "请输入店铺地址", ""},
      {1, MainWindow::kStartPage, AddressMode::kShop, "店铺地址：", "请输入店铺地址", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tab);
    window().NavigationClick(c.tab);
    EXPECT_EQ(window().current_page(), c.page);
    EXPECT_EQ(window().address_mode(), c.mode);
    EXPECT_EQ(Label(), U(c.label));
    EXPECT_EQ(AddressBox()->text(), U(c.hint));
    EXPECT_EQ(Description(), U(c.description));
  }
}

TEST_F(AddressModesTest, AnotherModeReplacesTheAddressAndTheSameModeKeepsIt) {
  window().NavigationClick(3);
  AddressBox()->setText(QStringLiteral("http://shop1.localhost/category-2.htm"));
  window().NavigationClick(3);
  EXPECT_EQ(AddressBox()->text(), QStringLiteral("http://shop1.localhost/category-2.htm"));
  window().NavigationClick(2);
  AddressBox()->setText(QStringLiteral("http://item.localhost/item.htm?id=1"));
  window().NavigationClick(4);
  EXPECT_EQ(AddressBox()->text(), U("请输入店铺地址"));
}

TEST_F(AddressModesTest, ClickingIntoAnyHintEmptiesTheBoxAndLeavingItEmptyRestoresTheHint) {
  // Before any mode: the single-item hint goes, and an empty box stays empty.
  window().AddressBoxClicked();
  EXPECT_EQ(AddressBox()->text(), QString());
  window().AddressBoxLeft();
  EXPECT_EQ(AddressBox()->text(), QString());

  window().NavigationClick(2);
  AddressBox()->setText(U("请输入店铺地址"));  // a hint of another mode
  window().AddressBoxClicked();
  EXPECT_EQ(AddressBox()->text(), QString());
  window().AddressBoxLeft();
  EXPECT_EQ(AddressBox()->text(), U("请输入宝贝地址"));

  AddressBox()->setText(QStringLiteral("http://x/"));
  window().AddressBoxClicked();
  window().AddressBoxLeft();
  EXPECT_EQ(AddressBox()->text(), QStringLiteral("http://x/"));
}

TEST_F(AddressModesTest, TheExitTabAsksAndCancelChangesNothing) {
  window().NavigationClick(2);
  bool exited = false;
  QObject::connect(&window(), &MainWindow::ExitRequested, [&] { exited = true; });
  window().NavigationClick(7);
  ASSERT_EQ(seam_.shown.size(), 1u);
  EXPECT_EQ(seam_.shown[0].title, U("退出程序？"));
  EXPECT_FALSE(exited);
  EXPECT_EQ(window().address_mode(), AddressMode::kItem);
  EXPECT_EQ(window().current_page(), MainWindow::kCollectPage);
}

}  // namespace
}  // namespace corvane::app
