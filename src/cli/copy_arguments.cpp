#include "cli/copy_arguments.h"

#include <CLI/CLI.hpp>
#include <string_view>

#include "cli/cli_parser.h"
#include "settings/page_numbers.h"
#include "settings/settings.h"

namespace corvane {

std::string CopyUsage() {
  return "Usage: corvane-cli copy --list FILE --out PACKAGE.csv [options]\n"
         "  --list FILE             item list file (GBK, \"||\"-separated); \"-\" = stdin\n"
         "  --out FILE              the data package's CSV path (its folder must exist)\n"
         "  --home DIR              folder holding options/options.ini\n"
         "  --layout 4|5            --desc-pictures none|all|taobao\n"
         "  --picture-failure keep|delete|retry\n"
         "  --price-percent P       (turns price adjustment on)   --price-decimals D\n"
         "  --stock N               (turns stock unification on)  --replace FROM TO (up to 3 "
         "times)\n"
         "  --price-rule FROM-TO:xM+A[:ROUND][:min=L]   a price rule by range (repeatable, first\n"
         "                          match wins; not with --price-percent), e.g.\n"
         "                          0-100:x1.5+2:.99-up:min=9.9  (TO empty = and above; +A may be\n"
         "                          -A; ROUND none|yuan|.9|.99|9 to the nearest such price, with\n"
         "                          -up to the next one at or above; a price is kept to the fen)\n"
         "  --words FILE            word list for titles and descriptions (UTF-8, one rule a "
         "line:\n"
         "                          OLD=>NEW replaces, a lone word is removed, # starts a "
         "comment);\n"
         "                          default: words.txt beside options.ini\n"
         "  --shorten-titles        cut titles over 60 GBK bytes at a character boundary\n"
         "  --gateway HOST[:PORT]   --proxy HOST[:PORT]   --credentials URL\n"
         "  --item-host HOST[:PORT] --mall-host HOST[:PORT]\n"
         "  --install-id TEXT       --credential-key HEX64\n"
         "  --picture-concurrency N pictures of one item fetched at once, 1-16 (default 4)\n"
         "  --host-connections M    connections to one picture host, 1-64 (default 16)\n"
         "  --remaining FILE        write the entries that produced no row (list file format)\n"
         "  --log FILE              append every activity line (UTF-8)\n"
         "  --resume                continue a job that was interrupted before its package was\n"
         "                          written (its journal PACKAGE.csv.journal is kept beside it)\n"
         "  --price-percent: a number, 0 < P <= 10000; --price-decimals: 0 to 6;\n"
         "  --stock: digits only, written as typed.\n"
         "The list is GBK or UTF-8 (with a byte-order mark, or recognised); every line that gives\n"
         "no entry is reported on stderr with its line number and why. At most 1000 entries.\n"
         "Exit status:\n"
         "  0    every entry copied with all its pictures, package written\n"
         "  3    package written, but some entries produced no row, some pictures failed, some\n"
         "       list lines could not be used or the journal could not be written or removed;\n"
         "       or nothing was copied and no package was written (an existing package is left\n"
         "       as it is)\n"
         "  2    bad usage (a bad --price-rule, a ticked price or stock box in the options file\n"
         "       without a usable number, or a --words file that cannot be read or has a\n"
         "       line that is no rule), an unreadable or oversized list, --out equal to --list\n"
         "       or --remaining\n"
         "  1    could not start (home folder, options file, credentials, output folder, another\n"
         "       run on the same package) or the package could not be written\n"
         "  130, 143, 129  SIGINT, SIGTERM, SIGHUP before the job started: nothing written.\n"
         "       During the job the first one writes the finished rows (exit 3), a second one\n"
         "       writes nothing (exit 1).\n"
         "Environment: CORVANE_FIXED_TIME=UNIX_MS stops the run's clock at that moment (UTC), so\n"
         "that two runs write the same package byte for byte.\n";
}

namespace {

// The numeric overrides, by the settings page's own rules (settings/page_numbers.h): a price
// percentage 0 < P <= 10000 written as digits with an optional fraction ("150", "87.5"), 0 to 6
// price decimals (given, so not empty), a stock of digits (kept as typed).
bool CheckNumbers(const CopyArguments& parsed, std::string* error) {
  if (parsed.price_percent && !UsablePricePercent(*parsed.price_percent)) {
    *error =
        "bad value for --price-percent: " + *parsed.price_percent + " (a number, 0 < P <= 10000)";
    return false;
  }
  if (parsed.price_decimals &&
      (parsed.price_decimals->empty() || !UsablePriceDecimals(*parsed.price_decimals))) {
    *error = "bad value for --price-decimals: " + *parsed.price_decimals + " (0 to 6)";
    return false;
  }
  if (parsed.stock && !UsableStockValue(*parsed.stock)) {
    *error = "bad value for --stock: " + *parsed.stock + " (digits only)";
    return false;
  }
  return true;
}

}  // namespace

std::optional<CopyArguments> ParseCopyArguments(const std::vector<std::string>& args,
                                                std::string* error) {
  CopyArguments parsed;
  CLI::App app("copy");
  RunOptionTexts texts;
  AddRunOptions(app, parsed, texts);
  const auto text = [&app](const char* name, std::string* field) { app.add_option(name, *field); };
  text("--list", &parsed.list);
  text("--out", &parsed.out);
  text("--remaining", &parsed.remaining);
  app.add_flag("--resume", parsed.resume);
  std::string layout, desc_pictures, picture_failure;
  text("--layout", &layout);
  text("--desc-pictures", &desc_pictures);
  text("--picture-failure", &picture_failure);
  const auto optional_number = [&app](const char* name, std::optional<int>* field, int most) {
    app.add_option_function<int>(name, [field](int v) { *field = v; })->check(CLI::Range(1, most));
  };
  optional_number("--picture-concurrency", &parsed.picture_concurrency,
                  TransferSettings::kMaxPictureConcurrency);
  optional_number("--host-connections", &parsed.host_connections,
                  TransferSettings::kMaxHostConnections);

  if (!ParseRunOptions(app, args, texts, &parsed, error)) return std::nullopt;

  const auto choice = [&app, error](const char* flag, const std::string& value,
                                    std::optional<int>* field,
                                    std::initializer_list<std::pair<const char*, int>> choices) {
    if (app.count(flag) == 0) return true;
    for (const auto& [name, number] : choices) {
      if (value == name) {
        *field = number;
        return true;
      }
    }
    *error = std::string("bad value for ") + flag + ": " + value;
    return false;
  };
  if (!choice("--layout", layout, &parsed.layout, {{"4", 4}, {"5", 5}}) ||
      !choice("--desc-pictures", desc_pictures, &parsed.desc_picture_mode,
              {{"none", 0}, {"all", 1}, {"taobao", 2}}) ||
      !choice("--picture-failure", picture_failure, &parsed.picture_failure_policy,
              {{"keep", 1}, {"delete", 2}, {"retry", 3}})) {
    return std::nullopt;
  }
  if (parsed.list.empty()) {
    *error = "--list is required";
    return std::nullopt;
  }
  if (parsed.out.empty()) {
    *error = "--out is required";
    return std::nullopt;
  }
  return parsed;
}

void AddRunOptions(CLI::App& app, CopyArguments& parsed, RunOptionTexts& texts) {
  // An option given again replaces its earlier value.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  const auto text = [&app](const char* name, std::string* field) { app.add_option(name, *field); };
  const auto optional_text = [&app](const char* name, std::optional<std::string>* field) {
    app.add_option_function<std::string>(name, [field](const std::string& v) { *field = v; });
  };
  text("--home", &parsed.home);
  text("--log", &parsed.log);
  optional_text("--price-percent", &parsed.price_percent);
  optional_text("--price-decimals", &parsed.price_decimals);
  optional_text("--stock", &parsed.stock);
  text("--words", &parsed.words);
  app.add_flag("--shorten-titles", parsed.shorten_titles);
  app.add_option("--price-rule", texts.price_rules)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->allow_extra_args(false);
  optional_text("--gateway", &parsed.gateway);
  optional_text("--proxy", &parsed.proxy);
  optional_text("--credentials", &parsed.credentials);
  optional_text("--item-host", &parsed.item_host);
  optional_text("--mall-host", &parsed.mall_host);
  optional_text("--install-id", &parsed.install_id);
  optional_text("--credential-key", &parsed.credential_key);
  app.add_option("--replace", texts.replace)
      ->type_size(2)
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->allow_extra_args(false);
}

bool ParseRunOptions(CLI::App& app, const std::vector<std::string>& args,
                     const RunOptionTexts& texts, CopyArguments* parsed, std::string* error) {
  if (!ParseWithCli11(app, args, error)) {
    if (error->starts_with("--replace")) *error = "--replace needs FROM and TO";
    return false;
  }
  const std::vector<std::string>& replace = texts.replace;
  if (replace.size() % 2 != 0) {
    *error = "--replace needs FROM and TO";
    return false;
  }
  if (replace.size() > 6) {
    *error = "--replace may be given at most 3 times";
    return false;
  }
  for (size_t i = 0; i + 1 < replace.size(); i += 2) {
    parsed->replace.emplace_back(replace[i], replace[i + 1]);
  }
  for (const std::string& text : texts.price_rules) {
    std::string reason;
    std::optional<PriceRule> rule = ParsePriceRule(text, &reason);
    if (!rule) {
      *error = "bad --price-rule " + text + ": " + reason;
      return false;
    }
    parsed->price_rules.push_back(*rule);
  }
  if (!parsed->price_rules.empty() && parsed->price_percent) {
    *error = "--price-rule and --price-percent cannot be used together";
    return false;
  }
  return CheckNumbers(*parsed, error);
}

}  // namespace corvane
