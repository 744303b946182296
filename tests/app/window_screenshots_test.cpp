// Renders the main window on each page (and the summary) on a real X server (xvfb-run) into
// PNG files in the build folder, and checks that Chinese text is drawn with real glyphs.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRawFont>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeView>

#include "app/chinese_qt_texts.h"
#include "app/job_panel.h"
#include "app/listing_rules_tab.h"
#include "app/qt_text.h"
#include "app_fixture.h"

namespace corvane::app {
namespace {

// One character drawn in the font, black on white.
QImage Glyph(const QFont& font, QChar character) {
  QImage image(48, 48, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  QFont big = font;
  big.setPixelSize(32);
  painter.setFont(big);
  painter.setPen(Qt::black);
  painter.drawText(image.rect(), Qt::AlignCenter, QString(character));
  return image;
}

int DarkPixels(const QImage& image) {
  int dark = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
  }
  return dark;
}

class WindowScreenshotsTest : public AppFixture {
 protected:
  void Save(QWidget* widget, const char* name) {
    const QDir dir(QStringLiteral(CORVANE_SCREENSHOT_DIR));
    ASSERT_TRUE(QDir().mkpath(dir.path()));
    PumpFor(std::chrono::milliseconds(50));
    const QImage image = widget->grab().toImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(image.save(dir.filePath(QString::fromLatin1(name)), "PNG")) << name;
  }
};

TEST_F(WindowScreenshotsTest, TheWindowDrawsChineseTextOnEveryPage) {
  // As the program does: Qt's own texts (the file dialog's) in Chinese.
  EXPECT_TRUE(InstallChineseQtTexts(*QCoreApplication::instance()));
  {
    // The file dialog's own columns, as "更改", "导入列表" and "导出列表" show them.
    QFileDialog dialog(nullptr, FromUtf8("更改"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->model()->headerData(0, Qt::Horizontal).toString(), FromUtf8("名称"));
  }
  ASSERT_TRUE(StartProgram());
  // The window's font has the characters: missing glyphs would all be the same box.
  const QFont font = window().font();
  const QRawFont raw = QRawFont::fromFont(font, QFontDatabase::SimplifiedChinese);
  for (QChar c : FromUtf8("宝贝采集配置帮助"))
    EXPECT_TRUE(raw.supportsCharacter(c)) << int(c.unicode());
  const QImage first = Glyph(font, FromUtf8("宝")[0]);
  const QImage second = Glyph(font, FromUtf8("集")[0]);
  EXPECT_GT(DarkPixels(first), 20);
  EXPECT_NE(first, second);

  PressTab(1);
  Save(&window(), "window_start.png");
  PressTab(4);
  for (int n = 1; n <= 12; ++n) window().list().Append(ItemEntry(n));
  window().log().Append(
      "2013年5月16日10时30分15秒  宝贝页码从第 1 页到第  3  页下载，总页码数是 3 页！\r\n");
  AddressBox()->setText(QString::fromStdString(demo_.Addresses().shop));
  ASSERT_TRUE(PumpUntil([&] { return CountLabel()->text() == QStringLiteral("12"); }));
  Save(&window(), "window_collect.png");
  PressTab(5);
  Save(&window(), "window_settings.png");
  // The listing rules, with a rule, a word list and a preview in place.
  if (auto* inner = window().findChild<ListingRulesTab*>()) {
    auto* tabs = qobject_cast<QTabWidget*>(inner->parentWidget()->parentWidget());
    ASSERT_NE(tabs, nullptr);
    tabs->setCurrentWidget(inner);
    for (QPushButton* button : inner->findChildren<QPushButton*>()) {
      if (button->text() == FromUtf8("添加规则")) button->click();
    }
    auto* table = inner->findChild<QTableWidget*>(FromUtf8("价格规则"));
    table->item(0, 1)->setText(QStringLiteral("100"));
    table->item(0, 2)->setText(QStringLiteral("1.4"));
    qobject_cast<QComboBox*>(table->cellWidget(0, 4))->setCurrentIndex(2);
    for (QPushButton* button : inner->findChildren<QPushButton*>()) {
      if (button->text() == FromUtf8("填入常用禁用词")) button->click();
    }
    Save(&window(), "window_settings_rules.png");
    tabs->setCurrentIndex(0);
  }
  PressTab(6);
  Save(&window(), "window_help.png");

  // The collect page's button captions are drawn: the caption region is not blank.
  PressTab(2);
  QPushButton* start = Find<QPushButton>("开始");
  EXPECT_GT(DarkPixels(start->grab().toImage()), 20);

  // A short job for the summary window.
  QWidget* summary = nullptr;
  QObject::connect(window().job_panel(), &JobPanel::SummaryShown, [&](QWidget* s) { summary = s; });
  start->click();
  ASSERT_TRUE(PumpUntil([&] { return summary != nullptr; }));
  Save(summary, "summary.png");

  // Dialogs as the seller sees them: the file dialog of "更改" and the question before a package
  // is replaced (the last job's package is in the box again).
  const auto shoot = [this](const char* name) {
    return [this, name](QDialog& dialog) {
      dialog.show();
      Save(&dialog, name);
      dialog.hide();
      return static_cast<int>(QDialog::Rejected);
    };
  };
  seam_.Then(shoot("dialog_change.png"));
  ButtonNamed("更改")->click();
  OutputBox()->setText(QString::fromStdString((home_.path() / "csv1368671415.csv").string()));
  window().list().Append(ItemEntry(20));
  seam_.Then(shoot("dialog_replace.png"));
  start->click();
}

}  // namespace
}  // namespace corvane::app
