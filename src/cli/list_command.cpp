#include "cli/list_command.h"

#include <chrono>
#include <future>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/utf8_path.h"
#include "cli/activity_printer.h"
#include "cli/list_read_words.h"
#include "cli/progress_bar.h"
#include "collect/item_collector.h"
#include "collect/item_list.h"
#include "collect/list_commands.h"
#include "collect/list_file.h"
#include "startup/session.h"
#include "startup/startup.h"

namespace corvane {
namespace {

constexpr int kExitUsage = 2;

// Reads the list file --append adds to (GBK or UTF-8, with or without a byte-order mark). A file
// with a line that gives no entry is refused with every such line named: rewriting it would lose
// the line. A missing file is an empty list. An exit status (after saying why) when the file
// cannot be used.
std::optional<int> ReadAppendedList(const std::string& path, std::ostream& err,
                                    std::vector<ItemRow>* rows) {
  ListReadLimits limits;
  // The byte limit bounds memory; every entry is kept.
  limits.max_entries = std::numeric_limits<size_t>::max();
  ListRead file = ReadListForJob({.path = PathFromUtf8(path)}, limits);
  PrintUnusableLines(file, path, err);
  switch (file.failure) {
    case ListRead::Failure::kMissing:
      return std::nullopt;
    case ListRead::Failure::kNotRegularFile:
    case ListRead::Failure::kUnreadable:
      err << "无法读取宝贝列表文件：" << path << "\n";
      return kListExitNotWritten;
    case ListRead::Failure::kTooLarge:
      err << "宝贝列表文件太大（超过 " << file.limits.max_total_bytes / (1024 * 1024)
          << " MiB），未改动：" << path << "\n";
      return kListExitBadList;
    case ListRead::Failure::kReadError:
      err << "读取宝贝列表文件时出错，未改动：" << path << "\n";
      return kListExitBadList;
    case ListRead::Failure::kNone:
      break;
  }
  if (file.bad_lines > 0) {
    err << "宝贝列表 " << path << " 有 " << file.bad_lines
        << " 行无法使用，为免丢失这些行，文件未改动\n";
    return kListExitBadList;
  }
  *rows = std::move(file.rows);
  return std::nullopt;
}

// "第 2、5 页" for the pages.
std::string PageNumbers(const std::vector<int>& pages) {
  std::string text = "第 ";
  for (size_t i = 0; i < pages.size(); ++i) {
    if (i > 0) text += "、";
    text += std::to_string(pages[i]);
  }
  return text + " 页";
}

}  // namespace

int RunListCommand(const ListArguments& args, const std::filesystem::path& program_dir,
                   const ListCommandIo& io) {
  std::ostream& err = *io.err;
  std::vector<ItemRow> appended;
  if (args.append) {
    if (const std::optional<int> ended = ReadAppendedList(args.out, err, &appended)) return *ended;
  }
  // Declared before the session, whose collector reports to it until the session ends.
  ActivityPrinter printer(err, io.err_is_terminal, args.log);
  if (!printer.ready()) {
    err << "无法写入记录文件：" << args.log << "\n";
    return kExitUsage;
  }

  // The item-page hosts come from options.ini, with this run's overrides.
  StartupRequest request;
  request.program_dir = program_dir;
  request.home = PathFromUtf8(args.home);
  request.item_host = args.item_host;
  request.mall_host = args.mall_host;
  Startup startup;
  std::string message;
  if (!startup.Open(request, &message)) {
    err << message << "\n";
    return kExitUsage;
  }
  Session session(startup, SystemClock());
  session.mode().Set(args.mode);
  ItemList& list = session.list();
  list.ReplaceAll(std::move(appended));
  const int before = list.RowCount();
  printer.Follow(session.log());

  ItemCollector& collector = session.collector();
  const std::shared_future<CollectResult> collected = collector.Collect(args.address, args.mode);
  while (collected.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
    printer.Progress(FormatListingProgress(collector.job().PagesRead(), collector.job().PageCount(),
                                           list.RowCount() - before));
  }
  const CollectResult& result = collected.get();
  collector.WaitUntilIdle();
  printer.EndProgress();

  if (result.outcome == AddOutcome::kIgnored) {
    err << "corvane-cli list: the address is blank\n";
    return kExitUsage;
  }
  if (result.outcome == AddOutcome::kNotRecognised) return kListExitNotRecognised;
  if (result.address_page_failed) {
    err << "无法读取地址的页面（" << result.failure << "），列表未写入\n";
    return kListExitPageUnreadable;
  }

  const int found = result.added;
  // A run that adds nothing leaves the file as it was: rewriting it could only lose.
  if (found > 0 || args.out == "-") {
    if (args.out == "-") {
      *io.out << FormatListFile(list.Rows()) << std::flush;
    } else {
      std::string error;
      if (!WriteListFile(PathFromUtf8(args.out), list.Rows(), &error)) {
        err << "无法写入宝贝列表文件：" << args.out << "：" << error << "\n";
        return kListExitNotWritten;
      }
    }
    if (!args.xlsx.empty()) {
      const ListCommandOutcome written = WriteListWorkbook(list, PathFromUtf8(args.xlsx));
      if (written.status != ListCommandOutcome::Status::kDone) {
        err << written.message << "\n";
        return kListExitNotWritten;
      }
    }
  }
  err << "找到 " << found << " 个宝贝，列表共 " << list.RowCount() << " 个宝贝\n";
  if (found == 0 && args.out != "-") err << "没有新的宝贝，列表文件未改动：" << args.out << "\n";
  if (!result.failed_pages.empty()) {
    err << PageNumbers(result.failed_pages) << "读取失败"
        << (found > 0 ? "，其余宝贝已写入列表" : "") << "\n";
    return kListExitSomePagesFailed;
  }
  return found > 0 || result.duplicates > 0 ? kListExitFound : kListExitNothingFound;
}

}  // namespace corvane
