#include "cli/list_arguments.h"

#include <CLI/CLI.hpp>

#include "cli/cli_parser.h"

namespace corvane {

std::string ListUsage() {
  return "Usage: corvane-cli list --mode item|category|shop --out FILE [--append] [options] "
         "ADDRESS\n"
         "  --mode item|category|shop  what the address shows: one item's page, a shop category's\n"
         "                          listing, or a whole shop\n"
         "  --out FILE              the list file to write (replaced atomically), or \"-\" for "
         "stdout;\n"
         "                          with --append the new entries are added after the entries "
         "the\n"
         "                          file already holds\n"
         "  --xlsx FILE             also write the collected list as a spreadsheet\n"
         "  --home DIR              folder holding options/options.ini\n"
         "  --item-host HOST[:PORT] --mall-host HOST[:PORT]\n"
         "  --log FILE              append every activity line (UTF-8)\n"
         "Addresses may begin with https://, http:// or no scheme (read over http).\n"
         "Exit status: 0 entries found; 3 some listing pages could not be read (named; the rest\n"
         "             is written); 4 the address yielded no entry (--out is left as it was);\n"
         "             5 the address was not recognised; 6 the address's own page could not be\n"
         "             read (nothing is written); 2 bad usage, or an --append file with unusable\n"
         "             lines (named; the file is unchanged); 1 the list file could not be "
         "written.\n";
}

std::optional<ListArguments> ParseListArguments(const std::vector<std::string>& args,
                                                std::string* error) {
  ListArguments parsed;
  CLI::App app("list");
  // An option given again replaces its earlier value.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  std::string mode;
  app.add_option("--mode", mode);
  app.add_option("--out", parsed.out);
  app.add_flag("--append", parsed.append);
  app.add_option("--xlsx", parsed.xlsx);
  app.add_option("--home", parsed.home);
  // The callback runs only when the option is given, so an absent option leaves the optional empty
  // and the value from options.ini stands.
  app.add_option_function<std::string>("--item-host",
                                       [&parsed](const std::string& v) { parsed.item_host = v; });
  app.add_option_function<std::string>("--mall-host",
                                       [&parsed](const std::string& v) { parsed.mall_host = v; });
  app.add_option("--log", parsed.log);
  // Collected in a vector so that the count can be checked below and a second address is refused
  // with its own message.
  std::vector<std::string> addresses;
  app.add_option("ADDRESS", addresses);
  if (!ParseWithCli11(app, args, error)) return std::nullopt;

  // The match is exact: "Item" is refused as a bad value, while a missing --mode and an empty one
  // both count as not given.
  if (mode == "item") {
    parsed.mode = AddressMode::kItem;
  } else if (mode == "category") {
    parsed.mode = AddressMode::kCategory;
  } else if (mode == "shop") {
    parsed.mode = AddressMode::kShop;
  } else {
    *error = mode.empty() ? "--mode is required" : "bad value for --mode: " + mode;
    return std::nullopt;
  }
  if (parsed.out.empty()) {
    *error = "--out is required";
    return std::nullopt;
  }
  // Standard output holds no earlier entries to add to, and the append step would take "-" for a
  // file name.
  if (parsed.append && parsed.out == "-") {
    *error = "--append needs a file for --out, not \"-\"";
    return std::nullopt;
  }
  if (addresses.size() != 1) {
    *error = addresses.empty() ? "the ADDRESS is required" : "only one ADDRESS may be given";
    return std::nullopt;
  }
  parsed.address = addresses.front();
  return parsed;
}

}  // namespace corvane
