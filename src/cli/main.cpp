// corvane-cli: Corvane's jobs without the window.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "cli/copy_arguments.h"
#include "cli/copy_command.h"
#include "cli/list_arguments.h"
#include "cli/list_command.h"
#include "corvane_version.h"

namespace {

// SIGINT, SIGTERM and SIGHUP end the run at once until the copy job is about to start (nothing
// has been written by then); from then on they are counted and the copy command stops the job.
std::atomic<bool> job_started{false};
constexpr char kAbortedMessage[] = "\n已中止：收到信号\n";
constexpr char kAbortedBeforeCopyMessage[] = "\n已中止：复制开始之前收到信号，没有写入任何文件\n";
std::atomic<const char*> abort_message{kAbortedMessage};
std::atomic<int> interrupts{0};
std::atomic<int> last_signal{0};
int interrupt_pipe[2] = {-1, -1};

void OnSignal(int signal_number) {
  if (!job_started.load()) {
    const char* message = abort_message.load();
    [[maybe_unused]] const ssize_t w = write(STDERR_FILENO, message, strlen(message));
    _exit(128 + signal_number);
  }
  last_signal.store(signal_number);
  interrupts.fetch_add(1);
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = write(interrupt_pipe[1], &byte, 1);
}

// Installed before anything else runs. A closed standard output or error must not kill the run
// (the package and --remaining are still written), so SIGPIPE is ignored and a failed write to
// them is only a failed write.
void InstallSignalHandlers() {
  if (pipe(interrupt_pipe) == 0) {
    fcntl(interrupt_pipe[0], F_SETFL, O_NONBLOCK);
    fcntl(interrupt_pipe[1], F_SETFL, O_NONBLOCK);
  }
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

std::filesystem::path ProgramDir(const char* argv0) {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) exe = std::filesystem::absolute(argv0, ec);
  return exe.parent_path();
}

void PrintUsage(std::ostream& out) {
  out << "Usage: corvane-cli COMMAND [options]\n"
         "  or:  corvane-cli --version\n"
         "Commands:\n"
         "  list    collect the items of an item, shop category or shop address into a list "
         "file\n"
         "  copy    copy the items of a list file into a 淘宝助理 data package\n\n"
      << corvane::ListUsage() << "\n"
      << corvane::CopyUsage();
}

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
  io.err_is_terminal = ::isatty(STDERR_FILENO) == 1;
  return corvane::RunListCommand(*parsed, ProgramDir(argv0), io);
}

}  // namespace

int main(int argc, char** argv) {
  InstallSignalHandlers();
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    PrintUsage(args.empty() ? std::cerr : std::cout);
    return args.empty() ? corvane::kExitUsage : 0;
  }
  if (args[0] == "--version") {
    std::cout << "corvane-cli " << corvane::kCorvaneVersion << "\n";
    return 0;
  }
  if (args[0] == "list") return RunList(args, argv[0]);
  if (args[0] != "copy") {
    std::cerr << "unknown command: " << args[0] << "\n";
    PrintUsage(std::cerr);
    return corvane::kExitUsage;
  }
  abort_message.store(kAbortedBeforeCopyMessage);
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

  corvane::CopyCommandIo io;
  io.in = &std::cin;
  io.out = &std::cout;
  io.err = &std::cerr;
  io.err_is_terminal = ::isatty(STDERR_FILENO) == 1;
  io.interrupts = &interrupts;
  io.interrupt_fd = interrupt_pipe[0];
  io.job_started = &job_started;
  io.last_signal = &last_signal;
  return corvane::RunCopyCommand(*parsed, ProgramDir(argv[0]), io);
}
