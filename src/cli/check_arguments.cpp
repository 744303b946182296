#include "cli/check_arguments.h"

#include <CLI/CLI.hpp>

#include "base/ascii_text.h"

namespace corvane {

std::string CheckUsage() {
  return "Usage: corvane-cli check --package PACKAGE.csv [--report FILE.xlsx|FILE.csv]\n"
         "                        [--out NEW.csv [--replace] [--only-changed]] [options]\n"
         "  --package FILE          a data package Corvane wrote (4.x or 5.x layout)\n"
         "  --report FILE           one row per item, old and new values side by side: .xlsx\n"
         "                          (changed cells filled) or .csv (GBK, changed cells start\n"
         "                          with \"*\")\n"
         "  --out FILE              write the package again with today's prices, stock and SKUs;\n"
         "                          items taken down get 放入仓库 1; every other column as it\n"
         "                          was; the pictures the rows name are linked or copied into\n"
         "                          its picture folder\n"
         "  --replace               --out may replace an existing file (the package checked too)\n"
         "  --only-changed          --out holds only the rows that changed or were taken down\n"
         "  --home DIR              folder holding options/options.ini (today's settings)\n"
         "  --price-percent P  --price-decimals D  --price-rule RULE  --stock N\n"
         "  --replace-text FROM TO  --words FILE  --shorten-titles\n"
         "                          the field rules for this run, as for copy (--replace-text\n"
         "                          is copy's --replace)\n"
         "  --gateway HOST[:PORT]   --proxy HOST[:PORT]   --credentials URL\n"
         "  --item-host HOST[:PORT] --mall-host HOST[:PORT]\n"
         "  --install-id TEXT       --credential-key HEX64\n"
         "  --log FILE              append every activity line (UTF-8)\n"
         "Every item is fetched again (no pictures) and compared: price, 宝贝数量, each SKU's\n"
         "price and quantity (SKUs matched by their properties), SKUs added or gone, title, and\n"
         "whether it is still for sale (\"已下架\"). One line per changed item, then the summary.\n"
         "Exit status:\n"
         "  0    every item checked (with or without changes); report and package written\n"
         "  3    some items could not be checked (each is named with its reason), or the check\n"
         "       was stopped (the report holds what was checked; no updated package)\n"
         "  2    bad usage\n"
         "  1    could not start or read the package (missing, not a package, rows that cannot\n"
         "       be read, a copy job writing it, no credentials), or the report or the updated\n"
         "       package could not be written\n"
         "  130, 143, 129  SIGINT, SIGTERM, SIGHUP before the check started; during it the\n"
         "       first one stops it (exit 3).\n";
}

std::optional<CheckArguments> ParseCheckArguments(const std::vector<std::string>& args,
                                                  std::string* error) {
  CheckArguments parsed;
  CLI::App app("check");
  RunOptionTexts texts;
  // copy's --replace (FROM TO) is --replace-text here: check's --replace lets --out replace.
  std::vector<std::string> copy_args;
  for (const std::string& arg : args) {
    if (arg == "--replace") {
      parsed.replace = true;
    } else if (arg == "--replace-text") {
      copy_args.emplace_back("--replace");
    } else {
      copy_args.push_back(arg);
    }
  }
  AddRunOptions(app, parsed.run, texts);
  app.add_option("--package", parsed.package);
  app.add_option("--report", parsed.report);
  app.add_option("--out", parsed.out);
  app.add_flag("--only-changed", parsed.only_changed);
  if (!ParseRunOptions(app, copy_args, texts, &parsed.run, error)) {
    if (*error == "--replace needs FROM and TO") *error = "--replace-text needs FROM and TO";
    return std::nullopt;
  }
  if (parsed.package.empty()) {
    *error = "--package is required";
    return std::nullopt;
  }
  const std::string report = AsciiLowerCopy(parsed.report);
  if (!report.empty() && !report.ends_with(".xlsx") && !report.ends_with(".csv")) {
    *error = "--report must name a .xlsx or a .csv file";
    return std::nullopt;
  }
  if (parsed.out.empty() && (parsed.replace || parsed.only_changed)) {
    *error = std::string(parsed.replace ? "--replace" : "--only-changed") + " needs --out";
    return std::nullopt;
  }
  return parsed;
}

}  // namespace corvane
