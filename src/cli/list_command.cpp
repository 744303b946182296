#include "cli/list_command.h"

#include <chrono>
#include <ostream>
#include <vector>

#include "base/activity_log.h"
#include "cli/activity_printer.h"
#include "cli/progress_bar.h"
#include "collect/item_collector.h"
#include "collect/item_list.h"
#include "collect/list_commands.h"
#include "collect/list_file.h"
#include "startup/startup.h"

namespace corvane {
namespace {

constexpr int kExitUsage = 2;

}  // namespace

int RunListCommand(const ListArguments& args, const std::filesystem::path& program_dir,
                   const ListCommandIo& io) {
  std::ostream& err = *io.err;
  ItemList list;
  if (args.append) {
    std::error_code ec;
    if (std::filesystem::exists(args.out, ec)) {
      const ListCommandOutcome imported = ImportList(list, args.out);
      if (imported.status != ListCommandOutcome::Status::kDone) {
        err << imported.message << "\n";
        return kListExitNotWritten;
      }
    }
  }
  const int before = list.RowCount();

  ActivityLog log;
  ActivityPrinter printer(err, io.err_is_terminal, args.log);
  if (!printer.Follow(log)) {
    err << "无法写入记录文件：" << args.log << "\n";
    return kExitUsage;
  }

  // The item-page hosts come from options.ini, with this run's overrides.
  StartupRequest request;
  request.program_dir = program_dir;
  request.home = args.home;
  request.item_host = args.item_host;
  request.mall_host = args.mall_host;
  Startup startup;
  std::string message;
  if (!startup.Open(request, &message)) {
    err << message << "\n";
    return kExitUsage;
  }
  const ServiceConfig& services = startup.services();
  AddressModeSource mode(args.mode);
  CollectEnvironment environment;
  environment.list = &list;
  environment.log = &log;
  environment.mode = &mode;
  environment.item_host = services.item_host;
  environment.mall_host = services.mall_host;

  AddOutcome outcome;
  {
    ItemCollector collector(environment);
    const std::shared_future<AddOutcome> added = collector.AddToList(args.address, args.mode);
    while (added.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
      printer.Progress(FormatListingProgress(
          collector.job().PagesRead(), collector.job().PageCount(), list.RowCount() - before));
    }
    outcome = added.get();
    collector.WaitUntilIdle();
  }
  printer.EndProgress();

  if (outcome == AddOutcome::kIgnored) {
    err << "corvane-cli list: the address is blank\n";
    return kExitUsage;
  }
  if (outcome == AddOutcome::kNotRecognised) return kListExitNotRecognised;

  const int found = list.RowCount() - before;
  if (args.out == "-") {
    *io.out << FormatListFile(list.Rows()) << std::flush;
  } else {
    std::string error;
    if (!WriteListFile(args.out, list.Rows(), &error)) {
      err << "无法写入宝贝列表文件：" << args.out << "：" << error << "\n";
      return kListExitNotWritten;
    }
  }
  if (!args.xlsx.empty()) {
    const ListCommandOutcome written = WriteListWorkbook(list, args.xlsx);
    if (written.status != ListCommandOutcome::Status::kDone) {
      err << written.message << "\n";
      return kListExitNotWritten;
    }
  }
  err << "找到 " << found << " 个宝贝，列表共 " << list.RowCount() << " 个宝贝\n";
  return found > 0 ? kListExitFound : kListExitNothingFound;
}

}  // namespace corvane
