#include "app/settings_page_widget.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

#include "app/listing_rules_tab.h"
#include "app/qt_text.h"
#include "app_fixture.h"
#include "base/files.h"
#include "base/ini_file.h"
#include "settings/settings.h"
#include "settings/settings_file.h"

namespace corvane::app {
namespace {

class SettingsPageWidgetTest : public ::testing::Test {
 protected:
  SettingsPageWidgetTest() : ini_(OptionsFilePath(home_.path())) {
    std::filesystem::create_directories(OptionsFilePath(home_.path()).parent_path());
  }
  // A page over the store as LoadSettings left it for the current file.
  std::unique_ptr<SettingsPageWidget> LoadPage() {
    LoadSettings(ini_, &store_);
    return std::make_unique<SettingsPageWidget>(&store_, &ini_, &seam_);
  }
  template <typename T>
  static T* Child(QWidget* page, const char* name) {
    return page->findChild<T*>(FromUtf8(name));
  }
  // The edit box with this accessible name.
  static QLineEdit* Edit(QWidget* page, const QString& name) {
    for (QLineEdit* edit : page->findChildren<QLineEdit*>()) {
      if (edit->accessibleName() == name) return edit;
    }
    return nullptr;
  }
  static void Click(QWidget* page, const char* caption) {
    for (QPushButton* button : page->findChildren<QPushButton*>()) {
      if (button->text() == FromUtf8(caption)) button->click();
    }
  }
  static void Save(QWidget* page) { Click(page, "保存配置"); }
  static QString LabelText(QWidget* page, const char* name) {
    return Child<QLabel>(page, name)->text();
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
  ASSERT_TRUE(ini_.WriteString("DL_PIC", "fall", "7"));
  ASSERT_TRUE(ini_.WriteString("PR_INFO", "price", "100"));
  auto page = LoadPage();
  EXPECT_EQ(Child<QComboBox>(page.get(), "组合框1")->currentIndex(), -1);
  Child<QCheckBox>(page.get(), "选择框1")->setChecked(true);
  Child<QLineEdit>(page.get(), "编辑框4")->setText(QStringLiteral("90"));
  Save(page.get());
  ASSERT_EQ(seam_.shown.size(), 1u);
  EXPECT_EQ(seam_.shown[0].text, FromUtf8("请设置图片下载失败处理方式"));
  // No title of its own: the program's name, as the seller knows it.
  EXPECT_EQ(seam_.shown[0].title, QStringLiteral("Corvane"));
  IniFile reread(OptionsFilePath(home_.path()));
  EXPECT_EQ(reread.ReadString("PR_INFO", "p_type"),
            "真");  // the flags before the check are written
  EXPECT_EQ(reread.ReadString("PR_INFO", "price"), "100");  // nothing after it
}

// A fresh setup's empty number boxes: ticking "价格调整" or "库存统一为" marks the box beside it,
// and "保存配置" names it and writes nothing until a number is typed.
TEST_F(SettingsPageWidgetTest, ATickedBoxWithoutANumberIsMarkedAndNotSaved) {
  auto page = LoadPage();
  const struct {
    const char* check;
    const char* edit;
    const char* line;
    const char* typed;
  } kBoxes[] = {
      {"选择框1", "编辑框4", "“价格调整”已勾选，但百分比没有填写", "120"},
      {"选择框2", "编辑框5", "“库存统一为”已勾选，但库存数量没有填写", "7"},
  };
  for (const auto& b : kBoxes) {
    SCOPED_TRACE(b.check);
    auto* check = Child<QCheckBox>(page.get(), b.check);
    auto* edit = Child<QLineEdit>(page.get(), b.edit);
    ASSERT_TRUE(edit->text().isEmpty());
    EXPECT_FALSE(edit->property("unusable").toBool());
    QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(4, check->height() / 2));
    ASSERT_TRUE(check->isChecked());
    EXPECT_TRUE(edit->property("unusable").toBool());
    EXPECT_EQ(edit->accessibleDescription(), FromUtf8(b.line));

    seam_.shown.clear();
    Save(page.get());
    ASSERT_EQ(seam_.shown.size(), 1u);
    EXPECT_EQ(seam_.shown[0].title, FromUtf8("提示"));
    EXPECT_TRUE(seam_.shown[0].text.startsWith(FromUtf8(b.line)))
        << seam_.shown[0].text.toStdString();
    EXPECT_FALSE(std::filesystem::exists(OptionsFilePath(home_.path())));

    QTest::keyClicks(edit, QString::fromUtf8(b.typed));
    EXPECT_FALSE(edit->property("unusable").toBool());
    EXPECT_TRUE(edit->accessibleDescription().isEmpty());
  }
  seam_.shown.clear();
  Save(page.get());
  ASSERT_EQ(seam_.shown.size(), 1u);
  EXPECT_EQ(seam_.shown[0].text, FromUtf8("已经保存！"));
  EXPECT_EQ(IniFile(OptionsFilePath(home_.path())).ReadString("PR_INFO", "price"), "120");
}

TEST_F(SettingsPageWidgetTest, PriceRulesAreEditedInTheTableWithALiveExample) {
  ASSERT_TRUE(ini_.WriteString("PR_INFO", "p_type", "真"));
  ASSERT_TRUE(ini_.WriteString("PR_INFO", "price", "120"));
  auto page = LoadPage();
  auto* table = Child<QTableWidget>(page.get(), "价格规则");
  // Without rules the percentage applies, and the page says so.
  EXPECT_TRUE(LabelText(page.get(), "价格规则状态").contains(FromUtf8("百分比计算")));
  EXPECT_EQ(LabelText(page.get(), "价格示例"), FromUtf8("100.00 → 120（价格调整 120％）"));

  Click(page.get(), "添加规则");
  ASSERT_EQ(table->rowCount(), 1);
  table->item(0, 1)->setText(QStringLiteral("200"));
  table->item(0, 2)->setText(QStringLiteral("1.4"));
  qobject_cast<QComboBox*>(table->cellWidget(0, 4))->setCurrentIndex(2);  // 尾数.9
  EXPECT_EQ(LabelText(page.get(), "价格示例"), FromUtf8("100.00 → 139.90（第1条规则）"));
  EXPECT_TRUE(LabelText(page.get(), "价格规则状态").contains(FromUtf8("百分比此时不使用")));
  ASSERT_EQ(store_.page().price_rules.size(), 1u);
  EXPECT_EQ(PriceRuleText(store_.page().price_rules[0]), "0-200:x1.4:.9");

  // The next rule starts where this one ends; with "向上" and a lowest price.
  Click(page.get(), "添加规则");
  EXPECT_EQ(table->item(1, 0)->text(), QStringLiteral("200"));
  table->item(1, 3)->setText(QStringLiteral("-5"));
  qobject_cast<QComboBox*>(table->cellWidget(1, 4))->setCurrentIndex(1);  // 整元
  qobject_cast<QComboBox*>(table->cellWidget(1, 5))->setCurrentIndex(1);  // 向上
  table->item(1, 6)->setText(QStringLiteral("9.9"));
  for (QLineEdit* edit : page->findChildren<QLineEdit*>()) {
    if (edit->accessibleName() == FromUtf8("示例原价")) edit->setText(QStringLiteral("300.4"));
  }
  EXPECT_EQ(LabelText(page.get(), "价格示例"), FromUtf8("300.4 → 296.00（第2条规则）"));
  Save(page.get());
  ASSERT_EQ(seam_.shown.size(), 1u);
  EXPECT_EQ(seam_.shown[0].text, FromUtf8("已经保存！"));
  IniFile reread(OptionsFilePath(home_.path()));
  EXPECT_EQ(reread.ReadString("PRICE_RULES", "count"), "2");
  EXPECT_EQ(reread.ReadString("PRICE_RULES", "2"), "200-:-5:yuan-up:min=9.9");

  // A cell that is no number: the rules in force stay, and nothing is saved.
  table->item(0, 2)->setText(FromUtf8("一点四"));
  EXPECT_TRUE(LabelText(page.get(), "价格规则状态").startsWith(FromUtf8("价格规则第1条无法使用")));
  EXPECT_EQ(store_.page().price_rules.size(), 2u);
  ASSERT_TRUE(ini_.WriteString("PR_INFO", "price", "150"));
  Save(page.get());
  ASSERT_EQ(seam_.shown.size(), 2u);
  EXPECT_TRUE(seam_.shown[1].text.contains(FromUtf8("配置没有保存")));
  EXPECT_EQ(IniFile(OptionsFilePath(home_.path())).ReadString("PR_INFO", "price"), "150");

  // Removing the rows brings the percentage back.
  table->setCurrentCell(0, 0);
  Click(page.get(), "删除规则");
  Click(page.get(), "删除规则");
  EXPECT_EQ(table->rowCount(), 0);
  EXPECT_TRUE(store_.page().price_rules.empty());
}

TEST_F(SettingsPageWidgetTest, TheWordListAndTitleOptionAreSavedBesideTheOptions) {
  auto page = LoadPage();
  auto* words = Child<QPlainTextEdit>(page.get(), "词语表");
  words->setPlainText(FromUtf8("正品=>品质\n=>空"));
  EXPECT_TRUE(LabelText(page.get(), "词语表状态").contains(FromUtf8("第2行")));
  Click(page.get(), "填入常用禁用词");
  EXPECT_TRUE(words->toPlainText().startsWith(FromUtf8("正品=>品质\n=>空\n#")));
  EXPECT_TRUE(words->toPlainText().contains(FromUtf8("\n最好\n")));
  Child<QCheckBox>(page.get(), "缩短标题")->setChecked(true);
  EXPECT_TRUE(store_.page().shorten_titles);
  Save(page.get());
  const std::filesystem::path file = WordListPath(OptionsFilePath(home_.path()));
  EXPECT_EQ(ReadWholeFile(file), ToUtf8(words->toPlainText()));
  EXPECT_EQ(IniFile(OptionsFilePath(home_.path())).ReadString("TITLE", "shorten"), "真");

  SettingsStore restarted;
  IniFile fresh(OptionsFilePath(home_.path()));
  LoadSettings(fresh, &restarted);
  LoadWordList(fresh.path(), &restarted);
  SettingsPageWidget again(&restarted, &fresh, &seam_);
  EXPECT_EQ(Child<QPlainTextEdit>(&again, "词语表")->toPlainText(), words->toPlainText());
  EXPECT_TRUE(Child<QCheckBox>(&again, "缩短标题")->isChecked());
}

TEST_F(SettingsPageWidgetTest, ThePreviewShowsTheFirstItemBeforeAndAfterOnceAsked) {
  auto page = LoadPage();
  int calls = 0;
  page->rules_tab()->set_preview([&calls](const CancelToken*) {
    ++calls;
    ItemPreview preview;
    preview.item_id = "11";
    preview.title_before = "最好的<b>鞋</b>";
    preview.title_after = "优质的<b>鞋</b>";
    preview.title_bytes = 64;
    preview.title_shortened = true;
    preview.price_before = "100";
    preview.price_after = "139.9";
    return preview;
  });
  EXPECT_EQ(calls, 0);  // nothing is fetched before the seller asks
  Click(page.get(), "预览列表第一个宝贝");
  auto* result = Child<QLabel>(page.get(), "预览结果");
  ASSERT_TRUE(PumpUntil([&] { return result->text().contains(FromUtf8("139.9")); }));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(result->textFormat(), Qt::PlainText);  // a title is never read as markup
  EXPECT_TRUE(result->text().contains(FromUtf8("最好的<b>鞋</b>")));
  EXPECT_TRUE(result->text().contains(FromUtf8("→ 优质的<b>鞋</b>（64字节，已缩短）")));
  EXPECT_TRUE(result->text().contains(FromUtf8("价格：100 → 139.9")));

  page->rules_tab()->set_preview([](const CancelToken*) {
    ItemPreview preview;
    preview.error = "列表中没有宝贝，请先采集或导入宝贝";
    return preview;
  });
  Click(page.get(), "预览列表第一个宝贝");
  ASSERT_TRUE(PumpUntil([&] { return result->text().startsWith(FromUtf8("无法预览")); }));
}

}  // namespace
}  // namespace corvane::app
