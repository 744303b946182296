#include "cli/run_setup.h"

#include <charconv>
#include <cstdlib>
#include <ostream>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "base/files.h"
#include "base/utf8_path.h"
#include "cli/copy_command.h"
#include "settings/page_numbers.h"
#include "settings/word_rules.h"

namespace corvane {

std::filesystem::path WorkingFolder() {
  std::error_code ec;
  std::filesystem::path folder = std::filesystem::current_path(ec);
  return ec ? std::filesystem::path() : folder;
}
namespace {

constexpr char kNoCredentials[] = "预定信息 加载失败，请重新启动--";

// CORVANE_FIXED_TIME, Unix milliseconds: the run's clock stands still at that moment (UTC), so
// that two runs, or the Linux and the Windows program, write the same package byte for byte
// (picture names hash the time). Unset: nullopt. Set to anything but digits: *bad is set.
std::optional<int64_t> FixedTime(bool* bad) {
  const char* text = std::getenv("CORVANE_FIXED_TIME");
  if (text == nullptr || *text == '\0') return std::nullopt;
  const std::string_view value(text);
  int64_t ms = 0;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), ms);
  if (ec != std::errc() || end != value.data() + value.size() || ms < 0) {
    *bad = true;
    return std::nullopt;
  }
  return ms;
}

}  // namespace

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
    page.price_rules.clear();  // the command line's percentage, not the saved rules
  }
  if (!args.price_rules.empty()) page.price_rules = args.price_rules;
  if (args.shorten_titles) page.shorten_titles = true;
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

bool ReadFixedTime(std::ostream& err, std::optional<int64_t>* fixed_time) {
  bool bad = false;
  *fixed_time = FixedTime(&bad);
  if (bad) err << "CORVANE_FIXED_TIME must be Unix milliseconds (digits only)\n";
  return !bad;
}

// The run's word list: every line must be a rule, since a rule the seller meant and Corvane
// skipped would change listings without a word. An exit status when it cannot be used.
std::optional<int> ReadWordList(const CopyArguments& args, std::ostream& err,
                                std::optional<std::string>* words) {
  if (args.words.empty()) return std::nullopt;
  *words = ReadWholeFile(PathFromUtf8(args.words));
  if (!*words) {
    err << "无法读取词语表：" << args.words << "\n";
    return kExitUsage;
  }
  std::vector<WordRuleProblem> problems;
  ParseWordRules(**words, &problems);
  if (!problems.empty()) {
    err << "词语表 " << args.words << " 有无法使用的行：" << WordRuleProblemText(problems) << "\n";
    return kExitUsage;
  }
  return std::nullopt;
}

// The home folder, its settings with this run's overrides and word list, and the
// credentials, without one pair of which nothing can be copied. An exit status when the run
// cannot start.
std::optional<int> OpenHome(const CopyArguments& args, const std::filesystem::path& program_dir,
                            std::optional<std::string>* words, std::ostream& err, Startup* startup,
                            CredentialList* credentials) {
  StartupRequest request;
  request.program_dir = program_dir;
  request.home = PathFromUtf8(args.home);
  request.gateway_host = args.gateway;
  request.proxy_host = args.proxy;
  request.credential_base = args.credentials;
  request.item_host = args.item_host;
  request.mall_host = args.mall_host;
  request.install_id = args.install_id;
  request.credential_key = args.credential_key;
  std::string message;
  if (!startup->Open(request, &message)) {
    err << message << "\n";
    return kExitCouldNotStart;
  }
  for (const std::string& problem : startup->setting_problems()) err << problem << "\n";
  SettingsStore& settings = startup->settings();
  ApplyOverrides(args, &settings);
  // The options file's numbers, as the job would use them: refused before anything is fetched.
  if (const std::vector<UnusableNumber> unusable = UnusableNumbers(settings.page());
      !unusable.empty()) {
    err << "设置无法使用：" << PathToUtf8(startup->options().path()) << "\n"
        << UnusableNumbersMessage(unusable) << "\n";
    return kExitUsage;
  }
  if (*words) {
    SettingsPage page = settings.page();
    page.word_list = std::move(**words);
    settings.set_page(std::move(page));
  }
  if (!startup->service_configured()) {
    err << startup->MissingServiceMessage() << "\n"
        << "请用 --credentials URL 指定凭据服务，或在该文件的 [SERVICE] 中写入服务地址"
           "（窗口程序首次启动时可以输入）\n";
    return kExitCouldNotStart;
  }
  CredentialLoad load = startup->LoadCredentialList();
  if (load.credentials.empty()) {
    err << kNoCredentials << "原因：" << load.problem << "\n";
    return kExitCouldNotStart;
  }
  *credentials = std::move(load.credentials);
  return std::nullopt;
}

}  // namespace corvane
