#include "cli/copy_command.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <iterator>
#include <mutex>
#include <thread>

#include "api/credentials.h"
#include "base/activity_log.h"
#include "base/files.h"
#include "cli/activity_printer.h"
#include "cli/progress_bar.h"
#include "collect/item_list.h"
#include "collect/list_file.h"
#include "collect/output_path.h"
#include "copyjob/copy_job.h"
#include "settings/settings.h"
#include "startup/startup.h"

namespace corvane {
namespace {

constexpr char kNoCredentials[] = "预定信息 加载失败，请重新启动--";

// Applies the command line's settings overrides to the loaded settings, for this run only.
void ApplyOverrides(const CopyArguments& args, SettingsStore* store) {
  SettingsPage page = store->page();
  Settings record = store->record();
  if (args.layout) {
    record.PackageLayout = *args.layout;
    page.layout4_selected = *args.layout == 4;
  }
  if (args.desc_picture_mode) {
    record.DescPictureMode = *args.desc_picture_mode;
    page.download_desc_pictures = *args.desc_picture_mode > 0;
    page.taobao_only = *args.desc_picture_mode == 2;
  }
  if (args.picture_failure_policy) {
    record.DescPictureFailurePolicy = *args.picture_failure_policy;
    page.failure_choice = kFailureChoices[*args.picture_failure_policy - 1];
  }
  if (args.price_percent) {
    page.price_adjust = true;
    page.price_percent = *args.price_percent;
  }
  if (args.price_decimals) page.price_decimals = *args.price_decimals;
  if (args.stock) {
    page.stock_unify = true;
    page.stock_value = *args.stock;
  }
  for (size_t i = 0; i < args.replace.size(); ++i) page.replace_pairs[i] = args.replace[i];
  TransferSettings transfer = store->transfer();
  if (args.picture_concurrency) transfer.picture_concurrency = *args.picture_concurrency;
  if (args.host_connections) transfer.host_connections = *args.host_connections;
  store->set_page(std::move(page));
  store->set_record(record);
  store->set_transfer(transfer);
}

std::optional<std::string> ReadList(const CopyArguments& args, std::istream* in) {
  if (args.list == "-") {
    if (in == nullptr) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(*in), std::istreambuf_iterator<char>());
  }
  return ReadWholeFile(args.list);
}

// Waits until an interrupt arrives or the time is up.
void WaitForInterruptOrTimeout(int interrupt_fd, int milliseconds) {
  if (interrupt_fd < 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    return;
  }
  pollfd fd = {interrupt_fd, POLLIN, 0};
  if (poll(&fd, 1, milliseconds) > 0) {
    char drain[64];
    [[maybe_unused]] const ssize_t n = read(interrupt_fd, drain, sizeof(drain));
  }
}

}  // namespace

int RunCopyCommand(const CopyArguments& args, const std::filesystem::path& program_dir,
                   const CopyCommandIo& io) {
  std::ostream& err = *io.err;

  // The list.
  const std::optional<std::string> list_bytes = ReadList(args, io.in);
  if (!list_bytes) {
    err << "无法读取宝贝列表文件：" << args.list << "\n";
    return kExitUsage;
  }
  const std::vector<ItemRow> rows = ParseListFile(*list_bytes);

  // The package's path and picture folder.
  std::string message;
  // A name without a base name is bad usage; a missing folder means the run cannot start.
  if (!ChangeOutputFile(args.out, &message)) {
    err << message << "\n";
    return kExitUsage;
  }
  std::optional<OutputPaths> output = Startup::ResolveOutput(args.out, &message);
  if (!output) {
    err << message << "\n";
    return kExitCouldNotStart;
  }

  // Home folder, settings and services, with this run's overrides.
  StartupRequest request;
  request.program_dir = program_dir;
  request.home = args.home;
  request.gateway_host = args.gateway;
  request.proxy_host = args.proxy;
  request.credential_base = args.credentials;
  request.item_host = args.item_host;
  request.mall_host = args.mall_host;
  request.install_id = args.install_id;
  request.credential_key = args.credential_key;
  Startup startup;
  if (!startup.Open(request, &message)) {
    err << message << "\n";
    return kExitCouldNotStart;
  }
  SettingsStore& settings = startup.settings();
  ApplyOverrides(args, &settings);

  // Credentials: without one pair nothing can be copied.
  CredentialList credentials = startup.LoadCredentialList();
  if (credentials.empty()) {
    err << kNoCredentials << "\n";
    return kExitCouldNotStart;
  }

  ItemList list;
  for (const ItemRow& row : rows) list.Append(row);
  ActivityLog log;
  ActivityPrinter printer(err, io.err_is_terminal, args.log);
  if (!args.log.empty() && !printer.log_file_open()) {
    err << "无法写入记录文件：" << args.log << "\n";
    return kExitUsage;
  }
  log.Subscribe([&printer](std::string_view line) { printer.Line(line); });

  // Declared before the job, which may report to it until it is destroyed.
  std::optional<CompletionSummary> summary;
  std::mutex summary_mutex;
  CopyJobEnvironment environment(SystemClock());
  environment.list = &list;
  environment.settings = &settings;
  environment.log = &log;
  environment.credentials = std::move(credentials);
  environment.services = startup.services();
  environment.output = *output;
  CopyJob job(std::move(environment));

  job.set_on_finished([&](const CompletionSummary& s) {
    std::scoped_lock lock(summary_mutex);
    summary = s;
  });

  StartOptions start_options;
  start_options.resume = args.resume;
  const StartOutcome start = job.Start(start_options);
  if (start.kind == StartOutcome::Kind::kRefused) {
    err << start.message << "\n";
    return kExitCouldNotStart;
  }
  if (start.kind == StartOutcome::Kind::kNothingToDo) {
    // An empty list: there is nothing to copy and no package to write.
    err << "宝贝列表为空，没有要复制的宝贝\n";
    return kExitAllCopied;
  }

  // Wait for the end, drawing progress and answering Ctrl-C. The first interrupt stops like
  // "是" on a thread of its own (it waits for the workers); a second one turns it into "否".
  const auto began = std::chrono::steady_clock::now();
  int handled_interrupts = 0;
  std::thread stopper;
  while (job.running()) {
    const int interrupts = io.interrupts ? io.interrupts->load() : 0;
    if (interrupts > handled_interrupts) {
      printer.EndProgress();
      if (handled_interrupts == 0 && interrupts == 1) {
        err << "正在停止：已完成的宝贝将写入数据包（再按一次 Ctrl-C 直接中止）\n";
        stopper = std::thread([&job] { job.Stop(StopAnswer::kYes); });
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
    WaitForInterruptOrTimeout(io.interrupt_fd, 100);
  }
  if (stopper.joinable()) stopper.join();
  job.WaitUntilIdle();
  printer.EndProgress();

  std::scoped_lock lock(summary_mutex);
  if (!summary) {
    // Stopped without a package ("否"): nothing was written.
    err << "已中止，未生成数据包\n";
    return kExitCouldNotStart;
  }
  for (const std::string& line : summary->Lines()) *io.out << line << "\n";
  io.out->flush();

  if (!args.remaining.empty()) {
    std::string error;
    if (!WriteListFile(args.remaining, list.Rows(), &error)) {
      err << "无法写入剩余列表：" << args.remaining << "：" << error << "\n";
    }
  }
  if (!job.package_written()) return kExitCouldNotStart;
  return summary->failure == 0 ? kExitAllCopied : kExitSomeNotCopied;
}

}  // namespace corvane
