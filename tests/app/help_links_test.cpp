// Links and buttons that lead somewhere, with and without configured addresses: nothing is
// offered that does nothing.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTextBrowser>
#include <QToolButton>

#include "app/job_panel.h"
#include "app/qt_text.h"
#include "app_fixture.h"

namespace corvane::app {
namespace {

class HelpLinksTest : public AppFixture {
 protected:
  // Runs a job in which one item fails and returns the summary's help button.
  QPushButton* SummaryHelpAfterAFailure() {
    QWidget* summary = nullptr;
    QObject::connect(window().job_panel(), &JobPanel::SummaryShown,
                     [&](QWidget* shown) { summary = shown; });
    window().list().Append(ItemEntry(1));
    window().list().Append(
        {"缺失的宝贝", "", "http://item.localhost/item.htm?id=16754100404", "16754100404"});
    Find<QPushButton>("开始")->click();
    EXPECT_TRUE(PumpUntil([&] { return summary != nullptr; }));
    return summary == nullptr ? nullptr : summary->findChild<QPushButton*>(FromUtf8("失败原因"));
  }
  QWidget* BundledPage() const {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (widget->objectName() == QStringLiteral("bundled_page") && widget->isVisible()) {
        return widget;
      }
    }
    return nullptr;
  }
};

TEST_F(HelpLinksTest, WithoutAddressesTheBundledPagesStandInAndTheRestIsNotOffered) {
  // Has to be set before StartProgram, which applies the demo's addresses before it builds the
  // window.
  help_addresses_ = false;
  sandbox::SandboxOptions options = QuickOptions();
  options.faults.spare_credentials = true;
  ASSERT_TRUE(StartProgram(options));
  EXPECT_EQ(Find<QToolButton>("图片链接"), nullptr);  // "访问网站"
  const QString news = Find<QTextBrowser>("最新消息")->toHtml();
  EXPECT_FALSE(news.contains(FromUtf8("查看全部消息")));
  EXPECT_TRUE(news.contains(QStringLiteral("qrc:/corvane/app/help.html")));
  const QString help = Find<QTextBrowser>("使用帮助")->toHtml();
  EXPECT_FALSE(help.contains(FromUtf8("在线帮助")));
  EXPECT_TRUE(help.contains(QStringLiteral("qrc:/corvane/app/failures.html")));

  QPushButton* button = SummaryHelpAfterAFailure();
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(button->isVisible());
  button->click();
  // The click must not go through the seam: without an address the program shows its own page.
  EXPECT_TRUE(seam_.opened.empty());
  QWidget* page = BundledPage();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->windowTitle(), FromUtf8("为什么会失败"));
  // The page explains the reasons the log writes.
  const QString text = page->findChild<QTextBrowser*>()->toPlainText();
  // Each of these texts must be found on the page, so a reason reworded in the log has to be
  // changed there and here as well.
  for (const char* reason : {"下载失败", "写入失败", "文件写失败", "获取失败", "连接超时"}) {
    EXPECT_TRUE(text.contains(FromUtf8(reason))) << reason;
  }
}

TEST_F(HelpLinksTest, AConfiguredAddressThatCannotBeOpenedGetsAMessage) {
  sandbox::SandboxOptions options = QuickOptions();
  options.faults.spare_credentials = true;
  ASSERT_TRUE(StartProgram(options));
  auto* link = Find<QToolButton>("图片链接");
  ASSERT_NE(link, nullptr);
  // The seam still records the address but reports failure, so the test sees both the attempt and
  // the message that follows it.
  seam_.open_succeeds = false;
  link->click();
  ASSERT_EQ(seam_.opened.size(), 1u);
  EXPECT_EQ(seam_.opened[0].toString().toStdString(), startup_.services().link_url);
  ASSERT_EQ(seam_.shown.size(), 1u);
  EXPECT_EQ(seam_.shown[0].title, FromUtf8("提示"));
  EXPECT_TRUE(seam_.shown[0].text.contains(FromUtf8("无法打开")));
}

}  // namespace
}  // namespace corvane::app
