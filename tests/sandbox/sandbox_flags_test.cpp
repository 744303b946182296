#include "sandbox/sandbox_flags.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "sandbox/credential_service.h"
#include "support/child_process.h"
#include "support/test_support.h"

namespace corvane::sandbox {
namespace {

constexpr char kExpectedSection[] =
    "[SERVICE]\n"
    "gateway_host=gw.localhost:1234\n"
    "proxy_host=proxy.localhost:1234\n"
    "credential_base=http://cred.localhost:1234\n"
    "item_host=item.localhost:1234\n"
    "mall_host=mall.localhost:1234\n"
    "credential_key=5f1d3c9a7be24086a1c4e8d2f0b73a65c9e1d4f7a2b8063e5d9c1f4a7b2e8d03\n"
    "help_url=http://help.localhost:1234/help.html\n"
    "news_url=http://help.localhost:1234/news.html\n"
    "link_url=http://help.localhost:1234/link.html\n"
    "failure_help_url=http://help.localhost:1234/failure.html\n";

struct RunResult {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Binary mode keeps line ends as they are on disk. A file that cannot be opened gives an empty
// string, not an error.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class ExecutableTest : public ::testing::Test {
 protected:
  // Runs the executable to its end.
  static RunResult Run(const std::vector<std::string>& args) {
    ChildProcess child(CORVANE_SANDBOX_EXE, args);
    RunResult run;
    run.exit_code = child.Wait();
    run.out = child.out();
    run.err = child.err();
    return run;
  }

  testing_support::ScratchFolder scratch_{"corvane-sandbox-flags"};
  const std::filesystem::path dir_ = scratch_.path();
};

TEST_F(ExecutableTest, PrintConfigPrintsTheServiceSectionForThePort) {
  const RunResult run = Run({"--print-config", "--port", "1234"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, kExpectedSection);
}

TEST_F(ExecutableTest, BadFlagsExitWithTwoAndAMessage) {
  // Port 0 is refused here because of --print-config: serving can pick a free port, but a printed
  // section needs the real number. The other cases are an unknown flag, a missing value and a
  // share above 1.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--bogus"}, {"--port"}, {"--reset-share", "2"}, {"--print-config", "--port", "0"}}) {
    SCOPED_TRACE(args[0]);
    const RunResult run = Run(args);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_NE(run.err.find("corvane-sandbox: "), std::string::npos);
  }
}

TEST_F(ExecutableTest, ServesUntilTerminatedAndWritesTheSectionForAnyFreePort) {
  const std::filesystem::path config = dir_ / "service.ini";
  ChildProcess child(CORVANE_SANDBOX_EXE, {"--port", "0", "--config-out", config.string()});
  // The wait is bounded at 1000 steps of 10 ms, about ten seconds, so a program that does not
  // write the file cannot hang the test.
  for (int i = 0; i < 1000 && !std::filesystem::exists(config); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const std::string section = ReadFile(config);
  child.Stop();
  RunResult run;
  run.exit_code = child.Wait();
  run.err = child.err();
  EXPECT_EQ(run.exit_code, 0);
  const size_t at = run.err.find("corvane-sandbox listening on 127.0.0.1:");
  ASSERT_NE(at, std::string::npos) << run.err;
  // The searched text is 39 characters long, so the number starts right after it; stoi stops at
  // the first character that is no digit.
  const int port = std::stoi(run.err.substr(at + 39));
  EXPECT_NE(port, 0);
  EXPECT_EQ(section, ServiceSection(port, ServiceConfig().credential_key));
}

TEST(SandboxFlagsTest, FlagsFillTheOptions) {
  SandboxCommandLine command;
  std::string error;
  ASSERT_TRUE(ParseSandboxFlags({"--port=0",
                                 "--seed",
                                 "42",
                                 "--credentials",
                                 "4",
                                 "--credential-answer",
                                 "mixed",
                                 "--limited-keys",
                                 "#2,12345678",
                                 "--missing-items",
                                 "111111,222222",
                                 "--latency-ms",
                                 "5",
                                 "--reset-share",
                                 "0.1",
                                 "--stall-share=0.2",
                                 "--stall-seconds",
                                 "1.5",
                                 "--error500-share",
                                 "0.3",
                                 "--truncate-share",
                                 "0.05",
                                 "--malformed-share",
                                 "0",
                                 "--spare-credentials",
                                 "--hostile-items",
                                 "--changes",
                                 "9",
                                 "--config-out",
                                 "x.ini"},
                                command, &error))
      << error;
  const SandboxOptions& o = command.options;
  EXPECT_EQ(o.port, 0);
  EXPECT_EQ(o.seed, 42u);
  EXPECT_EQ(o.credential_count, 4);
  EXPECT_EQ(o.credential_answer, CredentialAnswer::kMixed);
  EXPECT_EQ(o.limited_keys, (std::set<std::string>{MakeCredentials(42, 4)[1].app_key, "12345678"}));
  EXPECT_EQ(o.missing_items, (std::set<std::string>{"111111", "222222"}));
  EXPECT_EQ(o.faults.latency_ms, 5);
  EXPECT_DOUBLE_EQ(o.faults.reset_share, 0.1);
  EXPECT_DOUBLE_EQ(o.faults.stall_share, 0.2);
  EXPECT_DOUBLE_EQ(o.faults.stall_seconds, 1.5);
  EXPECT_DOUBLE_EQ(o.faults.error500_share, 0.3);
  EXPECT_DOUBLE_EQ(o.faults.truncate_share, 0.05);
  EXPECT_TRUE(o.faults.spare_credentials);
  EXPECT_TRUE(o.hostile_items);
  EXPECT_TRUE(o.drift.enabled);
  EXPECT_EQ(o.drift.seed, 9u);
  EXPECT_EQ(command.config_out, "x.ini");
  EXPECT_FALSE(command.print_config);
}

TEST(SandboxFlagsTest, BadValuesAreRejected) {
  const std::vector<std::vector<std::string>> kCases = {
      {"--port", "65536"},
      {"--port", "12x"},
      {"--seed", "-1"},
      {"--credential-answer", "some"},
      {"--truncate-share", "1.5"},
      {"--malformed-share", "-0.1"},
      {"--limited-keys", "#7"},
      {"--credential-key", "abcd"},
      {"--help=yes"},
      {"--stall-seconds"},
      {"--changes", "x"},
  };
  for (const auto& args : kCases) {
    SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
    SandboxCommandLine command;
    std::string error;
    EXPECT_FALSE(ParseSandboxFlags(args, command, &error));
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace corvane::sandbox
