#include "ui/navigation_bar_accessible.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAccessible>

#include "navigation_bar_fixture.h"

namespace corvane::ui {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using NavigationBarAccessibleTest = NavigationBarFixture;

TEST_F(NavigationBarAccessibleTest, EveryTabIsAPushButtonNamedByItsCaption) {
  QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(bar_);
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->childCount(), 7);
  const char* captions[] = {"开始页面", "单个采集", "列表采集", "店铺采集",
                            "下载配置", "使用帮助", "退出系统"};
  for (int i = 0; i < 7; ++i) {
    QAccessibleInterface* tab = bar->child(i);
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->role(), QAccessible::PushButton);
    EXPECT_EQ(tab->text(QAccessible::Name), QString::fromUtf8(captions[i]));
    EXPECT_EQ(tab->parent(), bar);
    EXPECT_EQ(bar->indexOfChild(tab), i);
    EXPECT_EQ(tab->state().checked, i == 0);
    EXPECT_EQ(tab->rect().size(), QSize(65, 58));
  }
  EXPECT_EQ(bar->child(7), nullptr);
}

TEST_F(NavigationBarAccessibleTest, PressActionClicksTheTab) {
  QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(bar_);
  QAccessibleActionInterface* press = bar->child(3)->actionInterface();
  ASSERT_NE(press, nullptr);
  EXPECT_THAT(press->actionNames(), ElementsAre(QAccessibleActionInterface::pressAction()));
  // Tab 4 starts unselected, so the press must have the effects of a mouse click: 4 is reported
  // once and the selection moves.
  press->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_THAT(clicks_, ElementsAre(4));
  EXPECT_TRUE(bar_->IsTabSelected(4));
  EXPECT_TRUE(bar->child(3)->state().checked);
  press->doAction(QAccessibleActionInterface::pressAction());  // already selected: nobody
  bar->child(2)->actionInterface()->doAction(QStringLiteral("no such action"));
  EXPECT_THAT(clicks_, ElementsAre(4));
}

TEST_F(NavigationBarAccessibleTest, ChildAtFindsTheTabUnderAScreenPoint) {
  QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(bar_);
  // childAt takes screen coordinates, hence mapToGlobal. Middle(6) is 387, inside tab 6; 72 lies
  // between tab 1's right edge at 70 and tab 2's left edge at 75.
  const QPoint on_tab6 = bar_->mapToGlobal(QPoint(Middle(6), 10));
  EXPECT_EQ(bar->childAt(on_tab6.x(), on_tab6.y()), bar->child(5));
  const QPoint gap = bar_->mapToGlobal(QPoint(72, 10));
  EXPECT_EQ(bar->childAt(gap.x(), gap.y()), nullptr);
}

TEST_F(NavigationBarAccessibleTest, TabsOfAResetBarGoInvalid) {
  QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(bar_);
  // The interface is held across Reset, as a client may do, so it has to stay callable afterwards
  // and answer as invalid, nameless and inert.
  QAccessibleInterface* tab = bar->child(6);
  ASSERT_TRUE(tab->isValid());
  bar_->Reset();
  EXPECT_EQ(bar->childCount(), 0);
  EXPECT_FALSE(tab->isValid());
  EXPECT_TRUE(tab->text(QAccessible::Name).isEmpty());
  tab->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_THAT(clicks_, IsEmpty());
}

}  // namespace
}  // namespace corvane::ui
