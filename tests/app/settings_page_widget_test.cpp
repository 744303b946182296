/*
 * Exercises the settings page against a real options file in a scratch folder. LoadSettings fills
 * the store from the file, the page shows the store, and edits go back to the store's page values
 * at once, while the record and the file change on saving. The tests therefore look at three
 * places, the controls, the store and a freshly opened file, and find controls by object name or
 * accessible name.
 */
#include "app/settings_page_widget.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "app/qt_text.h"
#include "app_fixture.h"
#include "base/ini_file.h"
#include "settings/settings.h"
#include "settings/settings_file.h"

namespace corvane::app {
namespace {

class SettingsPageWidgetTest : public ::testing::Test {
 protected:
  // The options file lies in a subfolder of the home, which has to exist before anything is
  // written to it.
  SettingsPageWidgetTest() : ini_(OptionsFilePath(home_.path())) {
    std::filesystem::create_directories(OptionsFilePath(home_.path()).parent_path());
  }
  // A page over the store as LoadSettings left it for the current file.
  std::unique_ptr<SettingsPageWidget> LoadPage() {
    // Loading comes before the page is built, because the page takes its first state from the
    // store. The page keeps pointers to the fixture's members and must not outlive them.
    LoadSettings(ini_, &store_);
    return std::make_unique<SettingsPageWidget>(&store_, &ini_, &seam_);
  }
  template <typename T>
  static T* Child(QWidget* page, const char* name) {
    return page->findChild<T*>(FromUtf8(name));
  }
  // The edit box with this accessible name.
  static QLineEdit* Edit(QWidget* page, const QString& name) {
    // These boxes are looked up by accessible name, compared in full; null means that no box has
    // it.
    for (QLineEdit* edit : page->findChildren<QLineEdit*>()) {
      if (edit->accessibleName() == name) return edit;
    }
    return nullptr;
  }
  static void Save(QWidget* page) {
    for (QPushButton* button : page->findChildren<QPushButton*>()) {
      // Goes by the caption, so a page without such a button is left unsaved without an error
      // here; the tests notice it by the missing message.
      if (button->text() == FromUtf8("保存配置")) button->click();
    }
  }

  // Declared first because ini_ is built from its path, and members are constructed in the order
  // of declaration.
  testing_support::ScratchFolder home_{"corvane-settings-page"};
  IniFile ini_;
  SettingsStore store_;
  ScriptedSeam seam_;
};

TEST_F(SettingsPageWidgetTest, SavedControlsComeBackAfterARestart) {
  {
    auto page = LoadPage();
    // The first picture box is cleared and the second ticked, which is saved as DescPictureMode 2.
    Child<QCheckBox>(page.get(), "选择框6")->setChecked(false);
    Child<QCheckBox>(page.get(), "选择框7")->setChecked(true);
    // Index 1 of the list is stored as failure policy 2: the stored value is one more than the
    // index.
    Child<QComboBox>(page.get(), "组合框1")->setCurrentIndex(1);
    Child<QCheckBox>(page.get(), "选择框1")->setChecked(true);
    Child<QLineEdit>(page.get(), "编辑框4")->setText(QStringLiteral("120"));
    Child<QLineEdit>(page.get(), "编辑框6")->setText(QStringLiteral("2"));
    Child<QCheckBox>(page.get(), "选择框2")->setChecked(true);
    Child<QLineEdit>(page.get(), "编辑框5")->setText(QStringLiteral("7"));
    Edit(page.get(), FromUtf8("替换二：-->"))->setText(QStringLiteral("B"));
    Edit(page.get(), FromUtf8("替换三：-->"))->setText(QStringLiteral("C"));
    Edit(page.get(), FromUtf8("替换一："))->setText(QStringLiteral("QQ"));
    Child<QRadioButton>(page.get(), "单选框1")->setChecked(true);
    Save(page.get());
    ASSERT_EQ(seam_.shown.size(), 1u);
    EXPECT_EQ(seam_.shown[0].title, FromUtf8("提示"));
    EXPECT_EQ(seam_.shown[0].text, FromUtf8("已经保存！"));
    const Settings record = store_.record();
    EXPECT_EQ(record.DescPictureMode, 2);  // only the second picture box ticked
    EXPECT_EQ(record.DescPictureFailurePolicy, 2);
    EXPECT_EQ(record.PackageLayout, 4);
  }
  // The second row's target is stored under "to3", the third's under "to2".
  IniFile reread(OptionsFilePath(home_.path()));
  // Read through a new IniFile, so the values come from what was saved and not from the page's own
  // object.
  EXPECT_EQ(reread.ReadString("REPLACE", "to3"), "B");
  EXPECT_EQ(reread.ReadString("REPLACE", "to2"), "C");

  // A new store, a new IniFile and a new page stand in for a restart; only the file links them to
  // the first half.
  SettingsStore restarted;
  IniFile fresh(OptionsFilePath(home_.path()));
  LoadSettings(fresh, &restarted);
  SettingsPageWidget page(&restarted, &fresh, &seam_);
  EXPECT_FALSE(Child<QCheckBox>(&page, "选择框6")->isChecked());
  EXPECT_TRUE(Child<QCheckBox>(&page, "选择框7")->isChecked());
  // Built with the first box unticked, the page disables the second one although it stays ticked.
  EXPECT_FALSE(Child<QCheckBox>(&page, "选择框7")->isEnabled());  // the one-time coupling
  EXPECT_EQ(Child<QComboBox>(&page, "组合框1")->currentText(), FromUtf8("删除图片"));
  EXPECT_EQ(Child<QLineEdit>(&page, "编辑框4")->text(), QStringLiteral("120"));
  EXPECT_EQ(Child<QLineEdit>(&page, "编辑框6")->text(), QStringLiteral("2"));
  EXPECT_EQ(Child<QLineEdit>(&page, "编辑框5")->text(), QStringLiteral("7"));
  EXPECT_EQ(Edit(&page, FromUtf8("替换一："))->text(), QStringLiteral("QQ"));
  EXPECT_EQ(Edit(&page, FromUtf8("替换二：-->"))->text(), QStringLiteral("B"));
  EXPECT_EQ(Edit(&page, FromUtf8("替换三：-->"))->text(), QStringLiteral("C"));
  EXPECT_TRUE(Child<QRadioButton>(&page, "单选框1")->isChecked());
}

// Separates the two kinds of values: page values follow each edit, record fields wait for the
// save. Nothing is saved in this test.
TEST_F(SettingsPageWidgetTest, EditsReachTheStoreAtOnceButTheRecordOnlyOnSave) {
  auto page = LoadPage();
  EXPECT_TRUE(Child<QCheckBox>(page.get(), "选择框6")->isChecked());  // no file: ticked
  Child<QLineEdit>(page.get(), "编辑框4")->setText(QStringLiteral("80"));
  Child<QCheckBox>(page.get(), "选择框2")->setChecked(true);
  Child<QRadioButton>(page.get(), "单选框1")->setChecked(true);
  // A running job reads the page values live ...
  EXPECT_EQ(store_.page().price_percent, "80");
  EXPECT_TRUE(store_.page().stock_unify);
  // ... but the layout is a record field: unchanged until saved.
  EXPECT_EQ(store_.record().PackageLayout, 5);
  // Clearing the first picture box later leaves the second one enabled.
  Child<QCheckBox>(page.get(), "选择框6")->setChecked(false);
  EXPECT_TRUE(Child<QCheckBox>(page.get(), "选择框7")->isEnabled());
}

TEST_F(SettingsPageWidgetTest, AnUnknownFailureChoiceStopsTheSaveWithItsMessage) {
  // "7" matches no entry of the failure list, so the combo box ends up without a selection, at
  // index -1.
  ASSERT_TRUE(ini_.WriteString("DL_PIC", "fall", "7"));
  ASSERT_TRUE(ini_.WriteString("PR_INFO", "price", "100"));
  auto page = LoadPage();
  EXPECT_EQ(Child<QComboBox>(page.get(), "组合框1")->currentIndex(), -1);
  Child<QCheckBox>(page.get(), "选择框1")->setChecked(true);
  Child<QLineEdit>(page.get(), "编辑框4")->setText(QStringLiteral("90"));
  Save(page.get());
  ASSERT_EQ(seam_.shown.size(), 1u);
  EXPECT_EQ(seam_.shown[0].text, FromUtf8("请设置图片下载失败处理方式"));
  IniFile reread(OptionsFilePath(home_.path()));
  // Saving works in steps and is not undone when the check fails: the ticked flag has already
  // reached the file as "真".
  EXPECT_EQ(reread.ReadString("PR_INFO", "p_type"),
            "真");  // the flags before the check are written
  // The price is written after the check, so the file keeps 100 although the box says 90.
  EXPECT_EQ(reread.ReadString("PR_INFO", "price"), "100");  // nothing after it
}

}  // namespace
}  // namespace corvane::app
