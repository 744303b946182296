// corvane-sandbox: serves the simulated marketplace until asked to stop (SIGINT or SIGTERM;
// on Windows Ctrl-C, Ctrl-Break or closing the console).

#include <cstdio>
#include <string>
#include <vector>

#include "base/command_line.h"
#include "base/files.h"
#include "sandbox/sandbox.h"
#include "sandbox/sandbox_console.h"
#include "sandbox/sandbox_flags.h"

namespace {

constexpr int kBadFlags = 2;

}  // namespace

// Exits with 0 after help, a printed configuration or a requested stop, with 2 for unusable flags,
// and with 1 when starting or writing the configuration file fails.
int main(int argc, char** argv) {
  using namespace corvane::sandbox;
  UseBinaryOutput();
  const std::vector<std::string> args = corvane::CommandLineArguments(argc, argv);
  SandboxCommandLine command;
  std::string error;
  if (!ParseSandboxFlags(args, command, &error)) {
    std::fprintf(stderr, "corvane-sandbox: %s (see --help)\n", error.c_str());
    return kBadFlags;
  }
  if (command.help) {
    std::fputs(SandboxUsage().c_str(), stdout);
    return 0;
  }
  if (command.print_config) {
    // Port 0 leaves the real port unknown until Start has run, and this branch returns before a
    // Sandbox exists.
    if (command.options.port == 0) {
      std::fputs(
          "corvane-sandbox: --print-config needs a fixed --port; with --port 0 use "
          "--config-out FILE\n",
          stderr);
      return kBadFlags;
    }
    std::fputs(ServiceSection(command.options.port, command.options.credential_key).c_str(),
               stdout);
    return 0;
  }

  // Comes before Start, so that a stop request arriving during startup is already routed.
  RouteStopRequests();
  Sandbox sandbox(command.options);
  if (!sandbox.Start(&error)) {
    std::fprintf(stderr, "corvane-sandbox: %s\n", error.c_str());
    return 1;
  }
  // Written only after Start, because sandbox.port() then gives the port in use even if 0 was
  // asked for.
  if (!command.config_out.empty() &&
      !corvane::ReplaceFileAtomically(
          command.config_out, ServiceSection(sandbox.port(), command.options.credential_key),
          &error)) {
    std::fprintf(stderr, "corvane-sandbox: cannot write %s: %s\n", command.config_out.c_str(),
                 error.c_str());
    return 1;
  }
  // Status lines go to stderr, which leaves stdout to the help text and the printed configuration.
  std::fprintf(stderr, "corvane-sandbox listening on 127.0.0.1:%d\n", sandbox.port());
  if (sandbox.tls_port() != 0) {
    std::fprintf(stderr, "corvane-sandbox listening for https on 127.0.0.1:%d\n",
                 sandbox.tls_port());
  }
  WaitForStopRequest();
  sandbox.Stop();
  return 0;
}
