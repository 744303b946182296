/*
 * Turns the command line into settings for the window program, or into text to print.
 * ParseAppArguments stops at the first argument it cannot use and does not know --version, so
 * AppInformationText has to be asked first for that flag to be answered.
 */
#include "app/app_arguments.h"

#include <algorithm>

#include "corvane_version.h"

namespace corvane::app {

std::optional<AppArguments> ParseAppArguments(const std::vector<std::string>& args,
                                              std::string* error) {
  AppArguments parsed;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--demo") {
      parsed.demo = true;
    } else if (arg == "--help" || arg == "-h") {
      parsed.help = true;
    } else if (arg == "--home" || arg.starts_with("--home=")) {
      std::string value;
      if (arg == "--home") {
        if (i + 1 >= args.size()) {
          *error = "--home needs a folder";
          return std::nullopt;
        }
        // Steps past the folder, so that the loop does not read it as an argument of its own.
        value = args[++i];
      } else {
        // "--home=" is seven characters long, so "--home=/data" gives "/data".
        value = arg.substr(7);
      }
      if (value.empty()) {
        *error = "--home needs a folder";
        return std::nullopt;
      }
      parsed.home = value;
    } else {
      *error = "unknown argument: " + arg;
      return std::nullopt;
    }
  }
  return parsed;
}

std::string AppUsage() {
  return "Usage: corvane [--demo] [--home DIR]\n"
         "  --demo      try every page against a local marketplace simulator (no internet)\n"
         "  --home DIR  the home folder holding options/options.ini\n"
         "  --version   print the version and end\n";
}

std::optional<std::string> AppInformationText(const std::vector<std::string>& args) {
  const auto has = [&args](const char* flag) {
    return std::find(args.begin(), args.end(), flag) != args.end();
  };
  // Help wins when both flags are given.
  if (has("--help") || has("-h")) return AppUsage();
  if (has("--version")) return std::string("corvane ") + kCorvaneVersion + "\n";
  return std::nullopt;
}

}  // namespace corvane::app
