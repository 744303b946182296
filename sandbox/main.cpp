// corvane-sandbox: serves the simulated marketplace until SIGINT or SIGTERM.

#include <signal.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/files.h"
#include "sandbox/sandbox.h"
#include "sandbox/sandbox_flags.h"

namespace {

constexpr int kBadFlags = 2;

}  // namespace

int main(int argc, char** argv) {
  using namespace corvane::sandbox;
  const std::vector<std::string> args(argv + 1, argv + argc);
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

  // The server threads inherit this mask, so the two signals reach only sigwait below.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  Sandbox sandbox(command.options);
  if (!sandbox.Start(&error)) {
    std::fprintf(stderr, "corvane-sandbox: %s\n", error.c_str());
    return 1;
  }
  if (!command.config_out.empty() &&
      !corvane::ReplaceFileAtomically(
          command.config_out, ServiceSection(sandbox.port(), command.options.credential_key),
          &error)) {
    std::fprintf(stderr, "corvane-sandbox: cannot write %s: %s\n", command.config_out.c_str(),
                 error.c_str());
    return 1;
  }
  std::fprintf(stderr, "corvane-sandbox listening on 127.0.0.1:%d\n", sandbox.port());
  if (sandbox.tls_port() != 0) {
    std::fprintf(stderr, "corvane-sandbox listening for https on 127.0.0.1:%d\n",
                 sandbox.tls_port());
  }
  int received = 0;
  sigwait(&stop_signals, &received);
  sandbox.Stop();
  return 0;
}
