#pragma once

// How the window program opens its home before the main window exists, so that a first start
// leads somewhere. The home is opened (with the demo's simulator when --demo asked for it); when
// its options name no service (a fresh copy), the seller is told so over the splash and chooses:
// "启动演示" starts the built-in simulated marketplace exactly as --demo does, "输入服务地址"
// opens ServiceAddressDialog, which writes [SERVICE], and "退出" (or closing the box) ends the
// program. A dialog cancelled leads back to the question. Whether a service is configured and what
// is written are the core's rules (settings/service_addresses); this only words them. Window
// thread only.

#include <QString>
#include <optional>
#include <string>

#include "app/demo_marketplace.h"
#include "startup/startup.h"

class QWidget;

namespace corvane::app {

class DesktopSeam;

// The three buttons of the first-start question.
enum class FirstStartChoice { kDemo, kEnterAddresses, kExit };

// Asks the first-start question (title "提示") with the core's sentence on what is missing.
FirstStartChoice AskFirstStart(DesktopSeam& seam, QWidget* parent, const QString& missing);

enum class ProgramOpening {
  kOpened,  // the startup is open and names a service (or the demo's)
  kExit,    // the seller chose to end the program
  kFailed,  // the home or the demo could not be used; the message was shown
};

// Opens *startup for the request. With demo_asked, or when the seller chooses the demo, starts
// *demo (with demo_options) and points the run at it, help addresses included; nothing of it is
// written to the options file. Every message and question goes through the seam.
ProgramOpening OpenProgram(
    StartupRequest request, bool demo_asked, DesktopSeam& seam, Startup* startup,
    std::optional<DemoMarketplace>* demo,
    const sandbox::SandboxOptions& demo_options = DemoMarketplace::SellerOptions());

}  // namespace corvane::app
