#include "settings/settings_file.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "base/files.h"
#include "settings/page_numbers.h"
#include "settings/word_rules.h"

namespace corvane {
namespace {

constexpr std::string_view kPictureSection = "DL_PIC";
constexpr std::string_view kInfoSection = "PR_INFO";
constexpr std::string_view kReplaceSection = "REPLACE";
constexpr std::string_view kSaveSection = "SAVE";
constexpr std::string_view kServiceSection = "SERVICE";
constexpr std::string_view kTransferSection = "TRANSFER";
// The listing rules beside the page's own keys, so that files without them load as before: the
// price rules as "count" and "1".."count" in their text form, the title option as "shorten".
constexpr std::string_view kPriceRuleSection = "PRICE_RULES";
constexpr std::string_view kTitleSection = "TITLE";
// More rules than a seller writes by hand; a damaged count reads no further.
constexpr int kMostPriceRules = 100;
constexpr std::string_view kPictureConcurrencyKey = "picture_concurrency";
constexpr std::string_view kHostConnectionsKey = "host_connections";

constexpr std::string_view kTicked = "真";
constexpr std::string_view kNotTicked = "假";

// The keys of the replacement rows in row order: the second row's target is stored under "to3"
// and the third row's under "to2", and files written so must keep loading the same way.
constexpr std::string_view kSourceKeys[3] = {"1", "2", "3"};
constexpr std::string_view kTargetKeys[3] = {"to1", "to3", "to2"};

std::string_view Flag(bool ticked) { return ticked ? kTicked : kNotTicked; }

// The writes of one save, stopping at the first that fails.
class SaveWriter {
 public:
  explicit SaveWriter(IniFile& ini) : ini_(ini) {}

  // False once any write has failed; later writes are then skipped.
  bool Write(std::string_view section, std::string_view key, std::string_view value) {
    if (!ok_) return false;
    ok_ = ini_.WriteString(section, key, value, &error_);
    return ok_;
  }
  bool ok() const { return ok_; }
  SaveOutcome Failure() const { return {false, "配置保存失败：" + error_}; }

 private:
  IniFile& ini_;
  bool ok_ = true;
  std::string error_;
};

// 1, 2 or 3 for the drop-down's three captions, nullopt for any other text.
std::optional<int> FailureChoiceNumber(std::string_view choice) {
  for (int i = 0; i < 3; ++i) {
    if (choice == kFailureChoices[i]) return i + 1;
  }
  return std::nullopt;
}

// The failure policy a stored "fall" value selects (an absent or empty value selects item 3);
// nullopt for a value that selects nothing.
std::optional<int> StoredPolicy(std::string_view fall) {
  if (fall.empty()) return 3;
  if (fall == "1" || fall == "2" || fall == "3") return fall[0] - '0';
  return std::nullopt;
}

// A whole decimal number of at most four digits; nullopt for anything else.
std::optional<int> SmallNumber(std::string_view text) {
  if (text.empty() || text.size() > 4) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

std::vector<PriceRule> ReadPriceRules(const IniFile& ini, std::vector<std::string>* problems) {
  std::vector<PriceRule> rules;
  const std::optional<int> count = SmallNumber(ini.ReadString(kPriceRuleSection, "count"));
  for (int i = 1; count && i <= std::min(*count, kMostPriceRules); ++i) {
    const std::string text = ini.ReadString(kPriceRuleSection, std::to_string(i));
    std::string reason;
    if (std::optional<PriceRule> rule = ParsePriceRule(text, &reason)) {
      rules.push_back(*rule);
    } else if (problems) {
      problems->push_back("价格规则" + std::to_string(i) + "（" + text + "）无法使用：" + reason);
    }
  }
  return rules;
}

void LoadSettings(const IniFile& ini, SettingsStore* store, std::vector<std::string>* problems) {
  SettingsPage page = store->page();
  Settings record = store->record();
  auto ticked = [&](std::string_view section, std::string_view key,
                    std::string_view default_value = "") {
    return ini.ReadString(section, key, default_value) == kTicked;
  };

  page.download_desc_pictures = ticked(kPictureSection, "download", kTicked);
  record.DescPictureMode = page.download_desc_pictures ? 1 : 0;
  page.taobao_only = ticked(kPictureSection, "taobao_only");
  if (page.taobao_only) record.DescPictureMode = 2;
  page.price_adjust = ticked(kInfoSection, "p_type");
  page.stock_unify = ticked(kInfoSection, "n_type");
  // Evaluated once here only; later toggles of the first box leave the second one as it is.
  page.taobao_only_enabled = page.download_desc_pictures;

  if (const std::optional<int> policy = StoredPolicy(ini.ReadString(kPictureSection, "fall"))) {
    page.failure_choice = kFailureChoices[*policy - 1];
    record.DescPictureFailurePolicy = *policy;
  }

  page.price_percent = ini.ReadString(kInfoSection, "price");
  page.price_decimals = ini.ReadString(kInfoSection, "price_num");
  page.stock_value = ini.ReadString(kInfoSection, "num");
  for (int i = 0; i < 3; ++i) {
    page.replace_pairs[i].first = ini.ReadString(kReplaceSection, kSourceKeys[i]);
    page.replace_pairs[i].second = ini.ReadString(kReplaceSection, kTargetKeys[i]);
  }

  page.layout4_selected = ini.ReadString(kSaveSection, "type") == "4";
  record.PackageLayout = page.layout4_selected ? 4 : 5;
  page.price_rules = ReadPriceRules(ini, problems);
  page.shorten_titles = ticked(kTitleSection, "shorten");

  store->set_page(std::move(page));
  store->set_record(record);
}

SaveOutcome SaveSettings(IniFile& ini, SettingsStore* store) {
  const SettingsPage page = store->page();
  // A ticked box without a usable number is refused before anything is written.
  if (const std::vector<UnusableNumber> unusable = UnusableNumbers(page); !unusable.empty()) {
    return {false, UnusableNumbersMessage(unusable)};
  }
  Settings record = store->record();
  SaveWriter writer(ini);
  // Every return goes through here, so the record holds exactly the steps that were reached.
  auto finish = [&](SaveOutcome outcome) {
    store->set_record(record);
    return outcome;
  };

  writer.Write(kPictureSection, "download", Flag(page.download_desc_pictures));
  writer.Write(kPictureSection, "taobao_only", Flag(page.taobao_only));
  if (!writer.ok()) return finish(writer.Failure());
  record.DescPictureMode = page.download_desc_pictures ? 1 : 0;
  if (page.taobao_only) record.DescPictureMode = 2;

  writer.Write(kInfoSection, "p_type", Flag(page.price_adjust));
  writer.Write(kInfoSection, "n_type", Flag(page.stock_unify));
  if (!writer.ok()) return finish(writer.Failure());

  if (page.failure_choice.empty()) return finish({false, "请设置图片下载失败处理方式"});
  if (const std::optional<int> policy = FailureChoiceNumber(page.failure_choice)) {
    if (!writer.Write(kPictureSection, "fall", std::to_string(*policy))) {
      return finish(writer.Failure());
    }
    record.DescPictureFailurePolicy = *policy;
  }

  writer.Write(kInfoSection, "price", page.price_percent);
  writer.Write(kInfoSection, "price_num", page.price_decimals);
  writer.Write(kInfoSection, "num", page.stock_value);
  // The three sources first, then the targets: "to1", "to3", "to2".
  for (int i = 0; i < 3; ++i) {
    writer.Write(kReplaceSection, kSourceKeys[i], page.replace_pairs[i].first);
  }
  for (int i = 0; i < 3; ++i) {
    writer.Write(kReplaceSection, kTargetKeys[i], page.replace_pairs[i].second);
  }
  writer.Write(kSaveSection, "type", page.layout4_selected ? "4" : "5");
  if (!writer.ok()) return finish(writer.Failure());
  record.PackageLayout = page.layout4_selected ? 4 : 5;

  // The rules first, the count last, so that an interrupted save never counts a rule it did not
  // write.
  for (size_t i = 0; i < page.price_rules.size(); ++i) {
    writer.Write(kPriceRuleSection, std::to_string(i + 1), PriceRuleText(page.price_rules[i]));
  }
  writer.Write(kPriceRuleSection, "count", std::to_string(page.price_rules.size()));
  writer.Write(kTitleSection, "shorten", Flag(page.shorten_titles));
  if (!writer.ok()) return finish(writer.Failure());

  return finish({true, "已经保存！"});
}

void LoadTransferSettings(const IniFile& ini, SettingsStore* store) {
  TransferSettings transfer = store->transfer();
  if (auto value = SmallNumber(ini.ReadString(kTransferSection, kPictureConcurrencyKey))) {
    transfer.picture_concurrency = *value;
  }
  if (auto value = SmallNumber(ini.ReadString(kTransferSection, kHostConnectionsKey))) {
    transfer.host_connections = *value;
  }
  store->set_transfer(transfer);
}

bool SaveTransferSettings(IniFile& ini, const SettingsStore& store, std::string* error) {
  const TransferSettings transfer = store.transfer();
  return ini.WriteString(kTransferSection, kPictureConcurrencyKey,
                         std::to_string(transfer.picture_concurrency), error) &&
         ini.WriteString(kTransferSection, kHostConnectionsKey,
                         std::to_string(transfer.host_connections), error);
}

ServiceConfig LoadServiceConfig(IniFile& ini, const std::function<std::string()>& make_install_id) {
  ServiceConfig config;
  auto read = [&](std::string_view key, std::string* value) {
    *value = ini.ReadString(kServiceSection, key, *value);
  };
  read("gateway_host", &config.gateway_host);
  read("proxy_host", &config.proxy_host);
  read("credential_base", &config.credential_base);
  read("item_host", &config.item_host);
  read("mall_host", &config.mall_host);
  read("install_id", &config.install_id);
  read("credential_key", &config.credential_key);
  read("help_url", &config.help_url);
  read("news_url", &config.news_url);
  read("link_url", &config.link_url);
  read("failure_help_url", &config.failure_help_url);

  if (config.install_id.empty() && make_install_id) {
    config.install_id = make_install_id();
    // A failed write is not fatal: the id serves this run and a new one is made next time.
    if (!config.install_id.empty()) {
      ini.WriteString(kServiceSection, "install_id", config.install_id);
    }
  }
  return config;
}

std::filesystem::path OptionsFilePath(const std::filesystem::path& home) {
  return home / "options" / "options.ini";
}

bool IsPortableProgramFolder(const std::filesystem::path& program_dir) {
  return FolderWritable(program_dir) && !IsSystemFolder(program_dir);
}

std::vector<WordRuleProblem> LoadWordList(const std::filesystem::path& options_file,
                                          SettingsStore* store) {
  SettingsPage page = store->page();
  page.word_list.clear();
  std::vector<WordRuleProblem> problems;
  if (std::optional<std::string> text = ReadWholeFile(WordListPath(options_file))) {
    ParseWordRules(*text, &problems);
    page.word_list = std::move(*text);
  }
  store->set_page(std::move(page));
  return problems;
}

bool SaveWordList(const std::filesystem::path& options_file, std::string_view text,
                  std::string* error) {
  const std::filesystem::path path = WordListPath(options_file);
  std::error_code ignored;
  // A seller who never wrote a list gets no file, so that nothing changes for them.
  if (text.empty() && !std::filesystem::exists(path, ignored)) return true;
  return ReplaceFileAtomically(path, text, error);
}

}  // namespace corvane
