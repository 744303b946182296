// corvane-cli: Corvane's jobs without the window.

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "base/command_line.h"
#include "cli/check_arguments.h"
#include "cli/check_command.h"
#include "cli/console.h"
#include "cli/copy_arguments.h"
#include "cli/copy_command.h"
#include "cli/list_arguments.h"
#include "cli/list_command.h"
#include "corvane_version.h"
#include "settings/settings_file.h"

namespace {

// A stop ends the run at once until the copy job is about to start (nothing has been written by
// then); from then on stops are counted and the copy command stops the job (cli/console.h).
constexpr char kAbortedMessage[] = "\n已中止：收到信号\n";
constexpr char kAbortedBeforeCopyMessage[] = "\n已中止：复制开始之前收到信号，没有写入任何文件\n";
constexpr char kAbortedBeforeCheckMessage[] = "\n已中止：检查开始之前收到信号，没有写入任何文件\n";
// Lives for the whole process, because the installed handlers keep a pointer to it and the copy
// command is given pointers into it.
corvane::ConsoleStops stops;

// The folder of the running program file, as the system records it; from argv0 when the system
// cannot say.
std::filesystem::path ProgramDir(const char* argv0) {
  std::filesystem::path folder = corvane::RunningProgramFolder();
  if (!folder.empty()) return folder;
  std::error_code ec;
  // A relative argv0 is resolved against the current folder. The error_code overload reports a
  // failure as an empty path instead of throwing.
  return std::filesystem::absolute(argv0, ec).parent_path();
}

void PrintUsage(std::ostream& out) {
  out << "Usage: corvane-cli COMMAND [options]\n"
         "  or:  corvane-cli --version\n"
         "Commands:\n"
         "  list    collect the items of an item, shop category or shop address into a list "
         "file\n"
         "  copy    copy the items of a list file into a 淘宝助理 data package\n"
         "  check   check a data package against the marketplace and write the changes\n\n"
      << corvane::ListUsage() << "\n"
      << corvane::CopyUsage() << "\n"
      << corvane::CheckUsage();
}

// Runs "list" with args still holding the command word, so args must not be empty. Help is
// recognised only as the first word after it; anywhere else it goes to the parser like other
// options.
int RunList(std::vector<std::string> args, const char* argv0) {
  args.erase(args.begin());
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    std::cout << corvane::ListUsage();
    return 0;
  }
  std::string error;
  const std::optional<corvane::ListArguments> parsed = corvane::ParseListArguments(args, &error);
  if (!parsed) {
    std::cerr << "corvane-cli list: " << error << "\n" << corvane::ListUsage();
    return corvane::kExitUsage;
  }
  corvane::ListCommandIo io;
  io.out = &std::cout;
  io.err = &std::cerr;
  io.err_is_terminal = corvane::StandardErrorIsTerminal();
  // The list command takes no stop fields: job_started stays unset during a listing, so a signal
  // ends the run at once.
  return corvane::RunListCommand(*parsed, ProgramDir(argv0), io);
}

// The terminal and the stop handlers, as the copy command gets them.
corvane::CopyCommandIo CommandIo() {
  corvane::CopyCommandIo io;
  io.in = &std::cin;
  io.out = &std::cout;
  io.err = &std::cerr;
  io.err_is_terminal = corvane::StandardErrorIsTerminal();
  io.interrupts = &stops.interrupts;
  io.interrupt_fd = stops.wake_fd;
  io.job_started = &stops.job_started;
  io.last_signal = &stops.last_signal;
  return io;
}

int RunCheck(std::vector<std::string> args, const char* argv0) {
  args.erase(args.begin());
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    std::cout << corvane::CheckUsage();
    return 0;
  }
  std::string error;
  const std::optional<corvane::CheckArguments> parsed = corvane::ParseCheckArguments(args, &error);
  if (!parsed) {
    std::cerr << "corvane-cli check: " << error << "\n" << corvane::CheckUsage();
    return corvane::kExitUsage;
  }
  stops.abort_message.store(kAbortedBeforeCheckMessage);
  return corvane::RunCheckCommand(*parsed, ProgramDir(argv0), CommandIo());
}

}  // namespace

int main(int argc, char** argv) {
  stops.abort_message.store(kAbortedMessage);
  corvane::InstallStopHandlers(&stops);
  corvane::UseBinaryStandardStreams();
  std::vector<std::string> args = corvane::CommandLineArguments(argc, argv);
  if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    PrintUsage(args.empty() ? std::cerr : std::cout);
    return args.empty() ? corvane::kExitUsage : 0;
  }
  if (args[0] == "--version") {
    std::cout << "corvane-cli " << corvane::kCorvaneVersion << "\n";
    return 0;
  }
  if (args[0] == "list") return RunList(args, argv[0]);
  if (args[0] == "check") return RunCheck(args, argv[0]);
  if (args[0] != "copy") {
    std::cerr << "unknown command: " << args[0] << "\n";
    PrintUsage(std::cerr);
    return corvane::kExitUsage;
  }
  stops.abort_message.store(kAbortedBeforeCopyMessage);
  args.erase(args.begin());
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    std::cout << corvane::CopyUsage();
    return 0;
  }
  std::string error;
  const std::optional<corvane::CopyArguments> parsed = corvane::ParseCopyArguments(args, &error);
  if (!parsed) {
    std::cerr << "corvane-cli copy: " << error << "\n" << corvane::CopyUsage();
    return corvane::kExitUsage;
  }

  return corvane::RunCopyCommand(*parsed, ProgramDir(argv[0]), CommandIo());
}
