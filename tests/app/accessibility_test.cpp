// What screen readers and UI automation reach: every control has a name, and a whole demo job
// runs through the accessibility interfaces alone.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTextBrowser>
#include <functional>

#include "app/collect_panel.h"
#include "app/qt_text.h"
#include "app_fixture.h"

namespace corvane::app {
namespace {

// The first interface under `root` (itself included) that the predicate accepts.
QAccessibleInterface* FindInterface(QAccessibleInterface* root,
                                    const std::function<bool(QAccessibleInterface*)>& wanted,
                                    int depth = 0) {
  // Searches depth first, a parent before its children. The null test covers a child() that
  // returns nothing, and the depth limit of 30 bounds the recursion.
  if (root == nullptr || depth > 30) return nullptr;
  if (wanted(root)) return root;
  for (int i = 0; i < root->childCount(); ++i) {
    if (QAccessibleInterface* found = FindInterface(root->child(i), wanted, depth + 1)) {
      return found;
    }
  }
  return nullptr;
}

// The role is part of the match because a label and the field it names can carry the same text.
// Controls marked invisible are passed over, so a control on a hidden page does not count as
// reachable.
QAccessibleInterface* Named(QAccessibleInterface* root, const QString& name,
                            QAccessible::Role role) {
  return FindInterface(root, [&](QAccessibleInterface* i) {
    return i->role() == role && i->text(QAccessible::Name) == name && !i->state().invisible;
  });
}

// Returns void because the ASSERT macros need that. A null control, which is what Named gives when
// nothing matches, is reported as a failure here.
void Press(QAccessibleInterface* control) {
  ASSERT_NE(control, nullptr);
  ASSERT_NE(control->actionInterface(), nullptr);
  // Goes through the action interface as assistive software does, without a mouse event.
  control->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

using AccessibilityTest = AppFixture;

TEST_F(AccessibilityTest, EveryControlOfTheWindowHasAName) {
  ASSERT_TRUE(StartProgram());
  // The search is recursive and takes hidden widgets too, so controls on pages not shown at
  // start-up are checked as well.
  for (QWidget* widget : window().findChildren<QWidget*>()) {
    const bool control =
        qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLineEdit*>(widget) ||
        qobject_cast<QComboBox*>(widget) || qobject_cast<QAbstractSlider*>(widget) ||
        qobject_cast<QTableView*>(widget) || qobject_cast<QPlainTextEdit*>(widget) ||
        qobject_cast<QTextBrowser*>(widget);
    // Qt's own parts of composite widgets (scroll bars, the view's corner button) are skipped.
    if (!control || widget->objectName().startsWith(QStringLiteral("qt_")) ||
        qobject_cast<QTableView*>(widget->parentWidget()) != nullptr) {
      continue;
    }
    // Scroll bars are sliders as well. A slider is checked when the window itself is its parent,
    // and those deeper inside other widgets are skipped.
    if (qobject_cast<QAbstractSlider*>(widget) && widget->parent() != &window()) continue;
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    ASSERT_NE(accessible, nullptr);
    EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty())
        << widget->metaObject()->className() << " " << widget->objectName().toStdString();
  }
  QAccessibleInterface* root = QAccessible::queryAccessibleInterface(&window());
  // Named compares the whole text, so the punctuation has to match exactly. The count reads 0
  // because nothing has been added yet.
  EXPECT_NE(Named(root, FromUtf8("保存路径："), QAccessible::EditableText), nullptr);
  EXPECT_NE(Named(root, FromUtf8("名称 价格 宝贝地址 ID"), QAccessible::Table), nullptr);
  EXPECT_NE(Named(root, FromUtf8("宝贝数：0"), QAccessible::StaticText), nullptr);
}

TEST_F(AccessibilityTest, AWholeDemoJobRunsThroughTheAccessibilityInterfaces) {
  ASSERT_TRUE(StartProgram());
  QAccessibleInterface* root = QAccessible::queryAccessibleInterface(&window());

  // This has to come first: the address box takes its name from the chosen mode, and the next line
  // looks for it by its shop name.
  Press(Named(root, FromUtf8("店铺采集"), QAccessible::PushButton));
  QAccessibleInterface* address = Named(root, FromUtf8("店铺地址："), QAccessible::EditableText);
  ASSERT_NE(address, nullptr);
  EXPECT_EQ(address->text(QAccessible::Value), FromUtf8("请输入店铺地址"));
  // Replaces the hint, which is ordinary text in the box, with the address of the demo shop.
  address->setText(QAccessible::Value, QString::fromStdString(demo_.Addresses().shop));

  Press(Named(root, FromUtf8("添加到列表"), QAccessible::PushButton));
  // The count label names the rows once the listing threads are done.
  ASSERT_TRUE(PumpUntil([&] {
    // valid() must be asked first, since waiting on a future without a shared state is undefined.
    // The wait of zero seconds merely polls, so PumpUntil can keep the window's events running.
    if (!window().collect_panel()->last_add().valid() ||
        window().collect_panel()->last_add().wait_for(std::chrono::seconds(0)) !=
            std::future_status::ready) {
      return false;
    }
    // Waits for the label as well as the rows, because the label may be updated later than the
    // list.
    const QString count = FromUtf8("宝贝数：") + QString::number(window().list().RowCount());
    return window().list().RowCount() > 0 && Named(root, count, QAccessible::StaticText) != nullptr;
  }));
  const int rows = window().list().RowCount();
  ASSERT_GT(rows, 0);

  // Read before the job starts, so the check at the end looks at the path the job was given.
  const std::string package = OutputBox()->text().toStdString();
  Press(Named(root, FromUtf8("生成数据包"), QAccessible::PushButton));
  // The summary is a window of its own among the application's.
  QAccessibleInterface* summary = nullptr;
  ASSERT_TRUE(PumpUntil([&] {
    // Searched anew on each poll, starting from the application object, until the dialog is there.
    // Role and title must both match.
    summary =
        FindInterface(QAccessible::queryAccessibleInterface(qApp), [](QAccessibleInterface* i) {
          return i->role() == QAccessible::Dialog &&
                 i->text(QAccessible::Name) == FromUtf8("复制完成！");
        });
    return summary != nullptr;
  }));
  // The total and the successes must both equal the rows listed, which agrees with the 0 failures
  // expected below.
  EXPECT_NE(
      Named(summary, FromUtf8("下载总数： ") + QString::number(rows), QAccessible::StaticText),
      nullptr);
  EXPECT_NE(
      Named(summary, FromUtf8("成功下载： ") + QString::number(rows), QAccessible::StaticText),
      nullptr);
  EXPECT_NE(Named(summary, FromUtf8("下载失败： 0"), QAccessible::StaticText), nullptr);
  // The summary alone is no proof of output, so the package must also exist as a regular file.
  EXPECT_TRUE(std::filesystem::is_regular_file(package));
}

}  // namespace
}  // namespace corvane::app
