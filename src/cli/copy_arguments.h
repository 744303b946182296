#pragma once

// The command line of `corvane-cli copy`, parsed into a plain record. Parsing has no side
// effects, so the front end and the tests share it. Safe from any thread.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "settings/price_rules.h"

namespace CLI {
class App;
}

namespace corvane {

struct CopyArguments {
  std::string list;  // "-" = standard input
  std::string out;
  std::string home;  // empty = the default home folder
  std::string remaining;
  std::string log;
  bool resume = false;  // continue the job whose journal lies beside the package
  // Overrides of the saved settings for this run; absent = as saved.
  std::optional<int> layout;                  // 4 or 5
  std::optional<int> desc_picture_mode;       // 0 none, 1 all, 2 taobao
  std::optional<int> picture_failure_policy;  // 1 keep, 2 delete, 3 retry
  std::optional<std::string> price_percent;   // turns price adjustment on
  std::optional<std::string> price_decimals;
  std::optional<std::string> stock;                          // turns stock unification on
  std::vector<std::pair<std::string, std::string>> replace;  // at most 3
  // The price rules for this run in their order (they set the saved ones and the percentage
  // aside); refused together with price_percent.
  std::vector<PriceRule> price_rules;
  std::string words;                       // a word list file for this run; empty = the saved list
  bool shorten_titles = false;             // cut titles over the listing's byte limit
  std::optional<int> picture_concurrency;  // pictures of one item at once, 1..16
  std::optional<int> host_connections;     // connections per picture host, 1..64
  // Overrides of the [SERVICE] values for this run.
  std::optional<std::string> gateway, proxy, credentials, item_host, mall_host, install_id,
      credential_key;
};

// Parses the arguments that follow "copy". On a usage error returns nullopt and sets *error to
// a one-line reason.
std::optional<CopyArguments> ParseCopyArguments(const std::vector<std::string>& args,
                                                std::string* error);

// The usage text of the copy command.
std::string CopyUsage();

// The options every command that runs the field rules takes alike (copy and check): --home,
// --log, the price, stock, replacement and word options and the [SERVICE] overrides. Their
// values go into the CopyArguments; those that need checking after the parse into the texts.
struct RunOptionTexts {
  std::vector<std::string> price_rules;
  std::vector<std::string> replace;
};
void AddRunOptions(CLI::App& app, CopyArguments& parsed, RunOptionTexts& texts);
// Parses the arguments with the app and checks what AddRunOptions added: the replacement pairs,
// the price rules, the numbers. False with a one-line reason in *error.
bool ParseRunOptions(CLI::App& app, const std::vector<std::string>& args,
                     const RunOptionTexts& texts, CopyArguments* parsed, std::string* error);

}  // namespace corvane
