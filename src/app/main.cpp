// corvane: the window program. Starts the module initialisers in their order, opens the home
// folder, creates the main window and runs its start-up, then the event loop until the exit
// confirmation ends the program.

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app_arguments.h"
#include "app/chinese_qt_texts.h"
#include "app/demo_marketplace.h"
#include "app/desktop_seam.h"
#include "app/first_start.h"
#include "app/main_window.h"
#include "app/qt_text.h"
#include "app/startup_sequence.h"
#include "base/clock.h"
#include "startup/session.h"
#include "startup/startup.h"
#include "ui/loader/engine_image_skin.h"
#include "ui/navigation_bar_accessible.h"
#include "ui/skin_engine.h"
#include "ui/skin_initialiser.h"

int main(int argc, char** argv) {
  if (const std::optional<std::string> text =
          corvane::app::AppInformationText(std::vector<std::string>(argv + 1, argv + argc))) {
    std::fputs(text->c_str(), stdout);
    return 0;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("corvane"));
  // No application display name: Qt's platform windows append it to every window title
  // ("提示 — Corvane V3.21"), and each title here is already what the seller should read.
  corvane::app::InstallChineseQtTexts(app);
  // Closing the window only hides it; the exit confirmation ends the program.
  QApplication::setQuitOnLastWindowClosed(false);

  const QStringList qt_args = QApplication::arguments();
  std::vector<std::string> args;
  for (qsizetype i = 1; i < qt_args.size(); ++i) args.push_back(qt_args[i].toStdString());
  std::string error;
  const std::optional<corvane::app::AppArguments> parsed =
      corvane::app::ParseAppArguments(args, &error);
  if (!parsed || parsed->help) {
    if (!parsed) std::fprintf(stderr, "corvane: %s\n", error.c_str());
    std::fputs(corvane::app::AppUsage().c_str(), parsed ? stdout : stderr);
    return parsed ? 0 : 2;
  }

  // The initialisers, before any window exists: the skin engine (an engine image when the
  // program carries one, otherwise our own theme) and the accessible navigation bar. The
  // clock needs no preparing; the tray follows the desktop's tray by itself.
  const std::unique_ptr<corvane::ui::SkinEngine> skin =
      corvane::ui::InitialiseSkinEngine(corvane::ui::MapSkinEngineImage);
  corvane::ui::InstallNavigationBarAccessibility();

  corvane::app::DesktopSeam seam;
  corvane::StartupRequest request;
  // The program file's folder, as the system says (/proc/self/exe, GetModuleFileNameW).
  request.program_dir = corvane::app::PathFromQt(QCoreApplication::applicationDirPath());
  request.home = parsed->home;
  std::optional<corvane::app::DemoMarketplace> demo;
  corvane::Startup startup;
  // A home without a service asks the seller what to do: the demo, its addresses, or the end.
  switch (corvane::app::OpenProgram(request, parsed->demo, seam, &startup, &demo)) {
    case corvane::app::ProgramOpening::kOpened:
      break;
    case corvane::app::ProgramOpening::kExit:
      return 0;
    case corvane::app::ProgramOpening::kFailed:
      return 1;
  }

  // The session (list, log, mode, collector) outlives the window, whose jobs report to it.
  corvane::Session session(startup, corvane::SystemClock());
  corvane::app::WindowContext context;
  context.session = &session;
  context.startup = &startup;
  context.clock = &corvane::SystemClock();
  context.seam = &seam;
  context.skin = skin.get();
  if (demo) context.demo = demo->Addresses();
  corvane::app::MainWindow window(context);
  corvane::app::StartupSequence sequence(&window, &startup, &seam);
  QObject::connect(&sequence, &corvane::app::StartupSequence::Finished, &app, [](bool started) {
    if (!started) QCoreApplication::exit(1);
  });
  QObject::connect(&window, &corvane::app::MainWindow::ExitRequested, &app,
                   [] { QCoreApplication::exit(0); });
  sequence.Run();
  // The exit confirmation stopped any copy job without writing and cancelled the collector's
  // runs; the objects above end in order as main returns (the window, then what it used).
  return QApplication::exec();
}
