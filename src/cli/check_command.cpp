#include "cli/check_command.h"

#include <chrono>
#include <optional>
#include <ostream>
#include <string>

#include "base/clock.h"
#include "base/utf8_path.h"
#include "cli/activity_printer.h"
#include "cli/console.h"
#include "cli/job_end.h"
#include "cli/progress_bar.h"
#include "cli/run_setup.h"
#include "copyjob/check_job.h"
#include "copyjob/check_output.h"
#include "startup/session.h"
#include "startup/startup.h"

namespace corvane {
namespace {

// The paths of the package, the report and the updated package, made absolute; an exit status
// when they cannot be used: a report or an updated package over the package itself without
// --replace, or a report over the updated package.
std::optional<int> ResolvePaths(CheckArguments* args, std::ostream& err) {
  std::string message;
  Startup::OutputProblem problem = Startup::OutputProblem::kBadName;
  const std::optional<OutputPaths> package =
      Startup::ResolveOutput(args->package, WorkingFolder(), &message, &problem);
  if (!package) {
    err << message << "：" << args->package << "\n";
    return problem == Startup::OutputProblem::kBadName ? kExitUsage : kExitCouldNotStart;
  }
  args->package = package->OutputPath;
  if (!args->out.empty()) {
    const std::optional<OutputPaths> out =
        Startup::ResolveOutput(args->out, WorkingFolder(), &message, &problem);
    if (!out) {
      err << message << "：" << args->out << "\n";
      return problem == Startup::OutputProblem::kBadName ? kExitUsage : kExitCouldNotStart;
    }
    args->out = out->OutputPath;
    if (args->out == args->package && !args->replace) {
      err << "更新数据包不会写在检查的数据包上：" << args->out << "（要覆盖它请加 --replace）\n";
      return kExitUsage;
    }
  }
  if (!args->report.empty()) {
    const std::string report = PathToUtf8(std::filesystem::absolute(PathFromUtf8(args->report)));
    if (report == args->package || report == args->out) {
      err << "报告不能写在数据包上：" << report << "\n";
      return kExitUsage;
    }
    args->report = report;
  }
  return std::nullopt;
}

// Waits for the end, drawing progress; an interrupt stops the check.
void WaitForEnd(CheckJob& job, ActivityPrinter& printer, const CopyCommandIo& io) {
  const auto began = std::chrono::steady_clock::now();
  bool stopped = false;
  while (job.running()) {
    if (!stopped && io.interrupts != nullptr && io.interrupts->load() > 0) {
      printer.EndProgress();
      *io.err << "正在停止检查：已检查的宝贝写入报告，不生成更新数据包\n";
      job.RequestStop();
      stopped = true;
    }
    if (io.err_is_terminal && !stopped) {
      const double elapsed =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
      printer.Progress(FormatProgress(job.DoneCount(), job.TotalCount(), elapsed));
    }
    WaitForStopOrTimeout(io.interrupt_fd, 100);
  }
  job.WaitUntilIdle();
  printer.EndProgress();
}

// A refusal of the package, or the lines, the report, the updated package; and the exit status.
int Report(const CheckOutcome& outcome, const CheckArguments& args, const CopyCommandIo& io,
           const CopyJobEnvironment& environment) {
  std::ostream& out = *io.out;
  if (outcome.ending == CheckOutcome::Ending::kRefused) {
    for (const PackageLineProblem& problem : outcome.problems) {
      *io.err << "数据包 " << args.package << " 第 " << problem.line << " 行无法读取："
              << problem.reason << "\n";
    }
    *io.err << outcome.refusal << "\n";
    return kExitCouldNotStart;
  }
  if (outcome.ending == CheckOutcome::Ending::kEmpty) {
    out << "数据包中没有宝贝：" << args.package << "\n";
    return kExitAllCopied;
  }
  for (const std::string& line : outcome.ItemLines()) out << line << "\n";
  out << outcome.SummaryLine() << "\n";
  bool written_well = true;
  if (!args.report.empty()) {
    std::string error;
    if (WriteCheckReport(outcome, args.report, *environment.log, *environment.clock, &error)) {
      out << "报告：" << args.report << "\n";
    } else {
      *io.err << "报告写入失败：" << args.report << "：" << error << "\n";
      written_well = false;
    }
  }
  if (!args.out.empty() && outcome.ending == CheckOutcome::Ending::kFinished) {
    const PackageUpdateResult update = WriteUpdatedPackage(
        outcome, {args.out, args.replace, args.only_changed}, *environment.log, *environment.clock);
    for (const std::string& failure : update.picture_failures) {
      *io.err << "图片无法放入更新数据包：" << failure << "\n";
    }
    if (update.written) {
      out << "更新数据包：" << args.out << "（" << update.rows << " 行，更新 " << update.updated
          << " 行，放入仓库 " << update.warehoused << " 行"
          << (update.pictures_shared ? "，图片文件夹与原数据包相同" : "") << "）\n";
    } else {
      *io.err << update.error << "\n";
    }
    written_well = written_well && update.ok();
  }
  out.flush();
  if (!written_well) return kExitCouldNotStart;
  return outcome.AnyFailure() ? kExitSomeNotCopied : kExitAllCopied;
}

}  // namespace

int RunCheckCommand(const CheckArguments& given, const std::filesystem::path& program_dir,
                    const CopyCommandIo& io) {
  std::ostream& err = *io.err;
  CheckArguments args = given;
  if (const std::optional<int> ended = ResolvePaths(&args, err)) return *ended;
  std::optional<int64_t> fixed_time;
  if (!ReadFixedTime(err, &fixed_time)) return kExitUsage;
  std::optional<std::string> words;
  if (const std::optional<int> ended = ReadWordList(args.run, err, &words)) return *ended;
  Startup startup;
  CredentialList credentials;
  if (const std::optional<int> ended =
          OpenHome(args.run, program_dir, &words, err, &startup, &credentials)) {
    return *ended;
  }

  const FixedClock fixed_clock(fixed_time.value_or(0), 0);
  Session session(startup, fixed_time ? static_cast<const Clock&>(fixed_clock) : SystemClock());
  session.set_credentials(std::move(credentials));
  ActivityPrinter printer(err, io.err_is_terminal, args.run.log);
  if (!printer.ready()) {
    err << "无法写入记录文件：" << args.run.log << "\n";
    return kExitUsage;
  }
  printer.Follow(session.log());

  JobEnd<CheckOutcome> end;
  const CopyJobEnvironment environment = session.JobEnvironment({});
  CheckJob job(environment);
  job.set_on_end([&end](const CheckOutcome& outcome) { end.Set(outcome); });
  if (io.job_started) io.job_started->store(true);
  // The package is read on the job's thread: what it refuses comes with the outcome.
  const CheckStart start = job.Start(args.package);
  if (start.kind != CheckStart::Kind::kStarted) {
    err << start.message << "\n";
    return kExitCouldNotStart;
  }
  WaitForEnd(job, printer, io);
  const std::optional<CheckOutcome> outcome = end.Get();
  if (!outcome) return kExitCouldNotStart;
  return Report(*outcome, args, io, environment);
}

}  // namespace corvane
