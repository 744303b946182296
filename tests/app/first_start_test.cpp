#include "app/first_start.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <map>

#include "app/service_address_dialog.h"
#include "app_fixture.h"
#include "base/files.h"
#include "base/ini_file.h"
#include "sandbox/sandbox.h"
#include "settings/settings_file.h"

namespace corvane::app {
namespace {

// Presses the dialog's push button with this caption as a pointer would.
ScriptedSeam::Answer Click(const char* caption) {
  return [caption](QDialog& dialog) {
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
      if (button->text() == QString::fromUtf8(caption)) {
        QTest::mouseClick(button, Qt::LeftButton);
        break;
      }
    }
    return dialog.result();
  };
}

// Types the addresses into the service address form's boxes, replacing what they held.
void Type(ServiceAddressDialog& form, const std::map<ServiceAddressKey, std::string>& values) {
  for (const auto& [key, text] : values) {
    QLineEdit* box = form.box(key);
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, QString::fromStdString(text));
  }
}

// A fresh home, as a first start of a new copy finds it: no service in its options.
class FirstStartTest : public AppFixture {
 protected:
  ~FirstStartTest() override {
    // The window and its start-up end before the simulator the seller chose.
    sequence_.reset();
    window_.reset();
    session_.reset();
  }

  ProgramOpening Open() {
    StartupRequest request;
    request.program_dir = home_.path();
    request.home = home_.path();
    return OpenProgram(request, /*demo_asked=*/false, seam_, &startup_, &chosen_demo_,
                       QuickOptions());
  }
  std::string Stored(std::string_view key) const {
    return IniFile(OptionsFilePath(home_.path())).ReadString("SERVICE", key, "<absent>");
  }

  std::optional<DemoMarketplace> chosen_demo_;
};

TEST_F(FirstStartTest, SaysWhatIsMissingAndExitOrClosingTheQuestionEndsTheProgram) {
  // "退出", then the box closed without a choice.
  seam_.Then(Click("退出"));
  EXPECT_EQ(Open(), ProgramOpening::kExit);
  EXPECT_EQ(Open(), ProgramOpening::kExit);
  ASSERT_EQ(seam_.shown.size(), 2u);
  EXPECT_EQ(seam_.shown[0].title, QString::fromUtf8("提示"));
  EXPECT_TRUE(seam_.shown[0].text.startsWith(QString::fromUtf8("尚未设置服务地址：")))
      << seam_.shown[0].text.toStdString();
  EXPECT_TRUE(seam_.shown[0].text.contains(QString::fromUtf8("credential_base")));
  EXPECT_EQ(seam_.shown[0].buttons,
            (QStringList{QString::fromUtf8("启动演示"), QString::fromUtf8("输入服务地址"),
                         QString::fromUtf8("退出")}));
  EXPECT_FALSE(chosen_demo_.has_value());
  EXPECT_EQ(Stored("credential_base"), "<absent>");
}

TEST_F(FirstStartTest, TheDemoChoiceStartsTheSimulatedMarketplaceAndWritesNothing) {
  seam_.Then(Click("启动演示"));
  ASSERT_EQ(Open(), ProgramOpening::kOpened);
  ASSERT_TRUE(chosen_demo_.has_value());
  EXPECT_TRUE(startup_.service_configured());
  ASSERT_TRUE(StartWindow(chosen_demo_->Addresses()));
  EXPECT_TRUE(window().isVisible());
  EXPECT_EQ(window().credentials().size(), 6u);  // the simulator's credential service answered
  EXPECT_EQ(seam_.shown.size(), 1u);             // the question only
  // The demo serves this run only: the next start asks again.
  EXPECT_EQ(Stored("credential_base"), "<absent>");
}

TEST_F(FirstStartTest, EnteredAddressesAreCheckedWrittenAndUsedAndOtherKeysKept) {
  std::string error;
  ASSERT_TRUE(demo_.Start(&error, QuickOptions())) << error;
  const std::string port = ":" + std::to_string(demo_.port());
  ASSERT_TRUE(MakeFolder(home_.path() / "options"));
  ASSERT_TRUE(ReplaceFileAtomically(OptionsFilePath(home_.path()), "[SAVE]\r\ntype=4\r\n"));

  bool mall_marked = false;
  bool others_marked = false;
  seam_.Then(Click("输入服务地址"));
  seam_.Then([&](QDialog& dialog) {
    auto& form = dynamic_cast<ServiceAddressDialog&>(dialog);
    Type(form, {{ServiceAddressKey::kCredentialBase, "http://cred.localhost" + port + "/"},
                {ServiceAddressKey::kGatewayHost, "gw.localhost" + port},
                {ServiceAddressKey::kProxyHost, "proxy.localhost" + port},
                {ServiceAddressKey::kItemHost, "item.localhost" + port},
                {ServiceAddressKey::kMallHost, "http://mall.localhost" + port}});
    QTest::mouseClick(form.ok_button(), Qt::LeftButton);  // refused: the next answer reads it
    mall_marked = ServiceAddressDialog::IsMarked(form.box(ServiceAddressKey::kMallHost));
    others_marked = ServiceAddressDialog::IsMarked(form.box(ServiceAddressKey::kItemHost));
    Type(form, {{ServiceAddressKey::kMallHost, "mall.localhost" + port}});
    QTest::mouseClick(form.ok_button(), Qt::LeftButton);
    return dialog.result();
  });
  seam_.Then(ScriptedSeam::Press(QMessageBox::Ok));
  ASSERT_EQ(Open(), ProgramOpening::kOpened);

  EXPECT_TRUE(mall_marked);
  EXPECT_FALSE(others_marked);
  ASSERT_EQ(seam_.shown.size(), 3u);  // the question, the form, the refusal
  EXPECT_EQ(seam_.shown[1].title, QString::fromUtf8("设置服务地址"));
  EXPECT_TRUE(seam_.shown[2].text.contains(QString::fromUtf8("商城页面主机：")))
      << seam_.shown[2].text.toStdString();
  EXPECT_EQ(Stored("credential_base"), "http://cred.localhost" + port);
  EXPECT_EQ(Stored("mall_host"), "mall.localhost" + port);
  EXPECT_EQ(IniFile(OptionsFilePath(home_.path())).ReadString("SAVE", "type"), "4");
  EXPECT_EQ(Stored("install_id").size(), 32u);
  EXPECT_FALSE(chosen_demo_.has_value());

  ASSERT_TRUE(StartWindow(std::nullopt));
  EXPECT_EQ(window().credentials().size(), 6u);
}

TEST_F(FirstStartTest, ACancelledFormLeadsBackToTheQuestion) {
  seam_.Then(Click("输入服务地址"));
  seam_.Then(Click("取消"));
  seam_.Then(Click("退出"));
  EXPECT_EQ(Open(), ProgramOpening::kExit);
  ASSERT_EQ(seam_.shown.size(), 3u);
  EXPECT_EQ(seam_.shown[2].buttons.size(), 3);
  EXPECT_EQ(Stored("credential_base"), "<absent>");
}

}  // namespace
}  // namespace corvane::app
