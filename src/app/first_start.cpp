#include "app/first_start.h"

#include <QMessageBox>
#include <QPushButton>

#include "app/desktop_seam.h"
#include "app/qt_text.h"
#include "app/service_address_dialog.h"
#include "app/splash_window.h"

namespace corvane::app {
namespace {

// Starts the simulator and opens the startup against it. False once the failure was shown.
bool OpenWithDemo(StartupRequest request, DesktopSeam& seam, QWidget* parent, Startup* startup,
                  std::optional<DemoMarketplace>* demo,
                  const sandbox::SandboxOptions& demo_options) {
  std::string error;
  demo->emplace();
  if (!(*demo)->Start(&error, demo_options)) {
    demo->reset();
    ShowMessage(seam, parent, FromUtf8("提示"), FromUtf8("演示模式无法启动：") + FromUtf8(error));
    return false;
  }
  (*demo)->ApplyTo(&request);
  if (!startup->Open(request, &error)) {
    ShowMessage(seam, parent, FromUtf8("提示"), FromUtf8(error));
    return false;
  }
  (*demo)->ApplyHelpAddresses(&startup->services());
  return true;
}

}  // namespace

FirstStartChoice AskFirstStart(DesktopSeam& seam, QWidget* parent, const QString& missing) {
  QMessageBox box(QMessageBox::Question, FromUtf8("提示"),
                  missing + FromUtf8("。\n\n点“启动演示”：用内置的模拟市场试用，不连接真实服务；"
                                     "\n点“输入服务地址”：填写服务商给出的服务地址；"
                                     "\n点“退出”：退出程序。"),
                  QMessageBox::NoButton, parent);
  QPushButton* demo = box.addButton(FromUtf8("启动演示"), QMessageBox::AcceptRole);
  QPushButton* enter = box.addButton(FromUtf8("输入服务地址"), QMessageBox::ActionRole);
  QPushButton* exit = box.addButton(FromUtf8("退出"), QMessageBox::RejectRole);
  box.setDefaultButton(demo);
  box.setEscapeButton(exit);
  seam.RunModal(box);
  if (box.clickedButton() == demo) return FirstStartChoice::kDemo;
  if (box.clickedButton() == enter) return FirstStartChoice::kEnterAddresses;
  return FirstStartChoice::kExit;
}

ProgramOpening OpenProgram(StartupRequest request, bool demo_asked, DesktopSeam& seam,
                           Startup* startup, std::optional<DemoMarketplace>* demo,
                           const sandbox::SandboxOptions& demo_options) {
  if (demo_asked) {
    return OpenWithDemo(request, seam, nullptr, startup, demo, demo_options)
               ? ProgramOpening::kOpened
               : ProgramOpening::kFailed;
  }
  std::string error;
  if (!startup->Open(request, &error)) {
    ShowMessage(seam, nullptr, FromUtf8("提示"), FromUtf8(error));
    return ProgramOpening::kFailed;
  }
  if (startup->service_configured()) return ProgramOpening::kOpened;

  // The splash stands behind the question, so the seller sees which program asks.
  SplashWindow splash;
  splash.SetStatus(FromUtf8("尚未设置服务地址--"));
  splash.show();
  for (;;) {
    switch (AskFirstStart(seam, &splash, FromUtf8(startup->MissingServiceMessage()))) {
      case FirstStartChoice::kExit:
        return ProgramOpening::kExit;
      case FirstStartChoice::kDemo:
        return OpenWithDemo(request, seam, &splash, startup, demo, demo_options)
                   ? ProgramOpening::kOpened
                   : ProgramOpening::kFailed;
      case FirstStartChoice::kEnterAddresses: {
        ServiceAddressDialog dialog(&startup->options(), startup->services(), &seam, &splash);
        if (seam.RunModal(dialog) != QDialog::Accepted) break;
        // The file now names the service: read it as any later start would.
        if (!startup->Open(request, &error)) {
          ShowMessage(seam, &splash, FromUtf8("提示"), FromUtf8(error));
          return ProgramOpening::kFailed;
        }
        if (startup->service_configured()) return ProgramOpening::kOpened;
        break;
      }
    }
  }
}

}  // namespace corvane::app
