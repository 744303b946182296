#include "cli/copy_command.h"

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "api/credentials.h"
#include "base/activity_log.h"
#include "base/clock.h"
#include "base/files.h"
#include "base/utf8_path.h"
#include "cli/activity_printer.h"
#include "cli/console.h"
#include "cli/job_end.h"
#include "cli/list_read_words.h"
#include "cli/progress_bar.h"
#include "cli/run_setup.h"
#include "collect/item_list.h"
#include "collect/list_file.h"
#include "collect/output_path.h"
#include "copyjob/copy_job.h"
#include "copyjob/job_journal.h"
#include "copyjob/job_outcome.h"
#include "settings/page_numbers.h"
#include "settings/settings.h"
#include "settings/word_rules.h"
#include "startup/session.h"
#include "startup/startup.h"

namespace corvane {
namespace {

// The journal's failures, which the log told with their reasons: writes that did not reach it
// (a job killed after one copies those rows again) and a journal left beside the package.
void PrintJournalFailures(const JobOutcome& outcome, std::ostream& out) {
  if (outcome.journal_write_failures > 0) {
    out << "任务记录写入失败： " << outcome.journal_write_failures << "\n";
  }
  if (outcome.journal_left) {
    out << "任务记录无法删除：" << JobJournal::PathFor(outcome.package_path) << "："
        << outcome.journal_remove_error << "\n";
  }
}

// What the command reads before anything starts.
struct CopyInputs {
  std::optional<int64_t> fixed_time;  // CORVANE_FIXED_TIME
  OutputPaths output;                 // --out
  ListRead list;                      // --list
  std::optional<std::string> words;   // --words
};

// Where the package goes. An exit status when it cannot go there: a name without a base name is
// bad usage, a missing folder means the run cannot start, and the package must not overwrite the
// list it is made from, nor the list of what is left.
std::optional<int> ResolvePackage(const CopyArguments& args, std::ostream& err,
                                  OutputPaths* output) {
  std::string message;
  Startup::OutputProblem problem = Startup::OutputProblem::kBadName;
  std::optional<OutputPaths> resolved =
      Startup::ResolveOutput(args.out, WorkingFolder(), &message, &problem);
  if (!resolved) {
    err << message << "\n";
    return problem == Startup::OutputProblem::kBadName ? kExitUsage : kExitCouldNotStart;
  }
  for (const auto& [flag, path] :
       {std::pair{"--list", &args.list}, std::pair{"--remaining", &args.remaining}}) {
    if (!path->empty() && *path != "-" &&
        SamePath(PathFromUtf8(*path), PathFromUtf8(resolved->OutputPath))) {
      err << "数据包不能写在 " << flag << " 的文件上：" << resolved->OutputPath << "\n";
      return kExitUsage;
    }
  }
  *output = std::move(*resolved);
  return std::nullopt;
}

// Reads --list ("-": the standard input), telling about every line that gives no entry; these
// lines make the run end with kExitSomeNotCopied. An exit status when the list cannot be read, is
// larger than a list can be, or holds nothing to copy.
std::optional<int> ReadCopyList(const CopyArguments& args, std::istream* in, std::ostream& err,
                                ListRead* list) {
  ListSource source;
  if (args.list == "-") {
    source.stream = in;
  } else {
    source.path = PathFromUtf8(args.list);
  }
  *list = ReadListForJob(source);
  PrintUnusableLines(*list, args.list, err);
  switch (list->failure) {
    case ListRead::Failure::kNone:
      break;
    case ListRead::Failure::kMissing:
    case ListRead::Failure::kNotRegularFile:
    case ListRead::Failure::kUnreadable:
      err << "无法读取宝贝列表文件：" << args.list << "\n";
      return kExitUsage;
    case ListRead::Failure::kTooLarge:
      err << "宝贝列表文件太大（超过 " << list->limits.max_total_bytes / (1024 * 1024)
          << " MiB），已停止读取：" << args.list << "\n";
      return kExitUsage;
    case ListRead::Failure::kReadError:
      err << "读取宝贝列表文件时出错：" << args.list << "\n";
      return kExitUsage;
  }
  if (!list->rows.empty()) return std::nullopt;
  if (list->bad_lines > 0) {
    err << "宝贝列表中没有可以复制的宝贝（" << list->bad_lines << " 行无法使用）\n";
    return kExitSomeNotCopied;
  }
  err << "宝贝列表为空，没有要复制的宝贝\n";
  return kExitAllCopied;
}

// Step one, before anything is opened or written: the clock, the package path, the list and the
// word list. An exit status when the run ends here.
std::optional<int> ReadInputs(const CopyArguments& args, std::istream* in, std::ostream& err,
                              CopyInputs* inputs) {
  if (!ReadFixedTime(err, &inputs->fixed_time)) return kExitUsage;
  if (auto ended = ResolvePackage(args, err, &inputs->output)) return ended;
  if (auto ended = ReadCopyList(args, in, err, &inputs->list)) return ended;
  return ReadWordList(args, err, &inputs->words);
}

// Step three: starts the job. --out names the package to make: a package already there is
// replaced by this run's (a run that copies nothing still leaves it as it is). An exit status
// when the job did not start.
std::optional<int> StartJob(CopyJob& job, const CopyArguments& args, const CopyCommandIo& io,
                            const ListRead& list) {
  std::ostream& err = *io.err;
  StartOptions options;
  options.resume = args.resume;
  options.replace_existing = true;
  // From here a signal stops the job instead of ending the run.
  if (io.job_started) io.job_started->store(true);
  const StartOutcome start = job.Start(options);
  if (start.kind == StartOutcome::Kind::kStarted) return std::nullopt;
  const int signal_number = io.last_signal ? io.last_signal->load() : 0;
  if (signal_number != 0) return 128 + signal_number;
  switch (start.kind) {
    case StartOutcome::Kind::kRefused:
      err << start.message << "\n";
      return kExitCouldNotStart;
    case StartOutcome::Kind::kUnusableSettings:
      err << start.message << "\n";
      return kExitUsage;
    case StartOutcome::Kind::kPackageExists:
      err << "数据包已存在：" << start.package_path << "\n";
      return kExitCouldNotStart;
    case StartOutcome::Kind::kNothingToDo:
    case StartOutcome::Kind::kStarted:
      break;
  }
  err << "宝贝列表为空，没有要复制的宝贝\n";
  return list.bad_lines > 0 ? kExitSomeNotCopied : kExitAllCopied;
}

// Step four: waits for the end, drawing progress and answering Ctrl-C. The first interrupt stops
// like "是" (the job's helper waits for the workers, so this thread goes on answering); a second
// one turns it into "否".
void WaitForEnd(CopyJob& job, ActivityPrinter& printer, const CopyCommandIo& io) {
  std::ostream& err = *io.err;
  const auto began = std::chrono::steady_clock::now();
  int handled_interrupts = 0;
  while (job.running()) {
    const int interrupts = io.interrupts ? io.interrupts->load() : 0;
    if (interrupts > handled_interrupts) {
      printer.EndProgress();
      if (handled_interrupts == 0 && interrupts == 1) {
        err << "正在停止：已完成的宝贝将写入数据包（再按一次 Ctrl-C 直接中止）\n";
        job.RequestStop(StopAnswer::kYes);
      }
      if (interrupts >= 2) {
        err << "直接中止，不写数据包\n";
        job.Stop(StopAnswer::kNo);
      }
      handled_interrupts = interrupts;
    }
    if (io.err_is_terminal && handled_interrupts == 0) {
      const double elapsed =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
      printer.Progress(FormatProgress(job.DoneCount(), job.TotalCount(), elapsed));
    }
    WaitForStopOrTimeout(io.interrupt_fd, 100);
  }
  job.WaitUntilIdle();
  printer.EndProgress();
}

// Step five: the summary, --remaining and the exit status. The summary names everything that
// makes the exit status other than 0.
int Report(const std::optional<JobOutcome>& outcome, const CopyArguments& args,
           const ListRead& list, const ItemList& left, const CopyCommandIo& io) {
  std::ostream& err = *io.err;
  if (!outcome || outcome->ending == JobOutcome::Ending::kStoppedNo) {
    // Stopped without a package ("否"): nothing was written.
    err << "已中止，未生成数据包\n";
    // A resume would copy again what the journal could not record.
    if (outcome) PrintJournalFailures(*outcome, err);
    return kExitCouldNotStart;
  }
  std::ostream& out = *io.out;
  for (const std::string& line : outcome->SummaryLines()) out << line << "\n";
  // Where the journal that could not be removed lies, and why.
  if (outcome->journal_left) {
    out << "任务记录无法删除：" << JobJournal::PathFor(outcome->package_path) << "："
        << outcome->journal_remove_error << "\n";
  }
  const bool bad_lines = list.bad_lines > 0;
  if (bad_lines) out << "列表无法使用的行： " << list.bad_lines << "\n";
  switch (outcome->package) {
    case JobOutcome::Package::kNothingCopied:
      out << (outcome->existing_package_kept ? "没有复制到任何宝贝，已有的数据包未改动："
                                             : "没有复制到任何宝贝，未写数据包：")
          << outcome->package_path << "\n";
      break;
    case JobOutcome::Package::kWriteFailed:
      out << "数据包未写入：" << outcome->package_path << "：" << outcome->write_error << "\n";
      break;
    case JobOutcome::Package::kWritten:
      out << "数据包：" << outcome->package_path << "\n";
      break;
    case JobOutcome::Package::kNotWritten:
      break;
  }
  out.flush();

  if (!args.remaining.empty()) {
    std::string error;
    if (!WriteListFile(PathFromUtf8(args.remaining), left.Rows(), &error)) {
      err << "无法写入剩余列表：" << args.remaining << "：" << error << "\n";
    }
  }
  if (outcome->package == JobOutcome::Package::kNothingCopied) return kExitSomeNotCopied;
  if (!outcome->written()) return kExitCouldNotStart;
  const bool all_well = !outcome->AnyFailure() && !bad_lines;
  return all_well ? kExitAllCopied : kExitSomeNotCopied;
}

}  // namespace

int RunCopyCommand(const CopyArguments& args, const std::filesystem::path& program_dir,
                   const CopyCommandIo& io) {
  std::ostream& err = *io.err;
  CopyInputs inputs;
  if (const std::optional<int> ended = ReadInputs(args, io.in, err, &inputs)) return *ended;
  Startup startup;
  CredentialList credentials;
  if (const std::optional<int> ended =
          OpenHome(args, program_dir, &inputs.words, err, &startup, &credentials)) {
    return *ended;
  }

  // The clock outlives the session that keeps a reference to it.
  const FixedClock fixed_clock(inputs.fixed_time.value_or(0), 0);
  Session session(startup,
                  inputs.fixed_time ? static_cast<const Clock&>(fixed_clock) : SystemClock());
  session.set_credentials(std::move(credentials));
  session.list().ReplaceAll(std::move(inputs.list.rows));
  ActivityPrinter printer(err, io.err_is_terminal, args.log);
  if (!printer.ready()) {
    err << "无法写入记录文件：" << args.log << "\n";
    return kExitUsage;
  }
  printer.Follow(session.log());

  // Declared before the job, which may report to it until it is destroyed.
  JobEnd<JobOutcome> end;
  CopyJob job(session.JobEnvironment(inputs.output));
  job.set_on_end([&end](const JobOutcome& outcome) { end.Set(outcome); });
  if (const std::optional<int> ended = StartJob(job, args, io, inputs.list)) return *ended;
  WaitForEnd(job, printer, io);
  return Report(end.Get(), args, inputs.list, session.list(), io);
}

}  // namespace corvane
