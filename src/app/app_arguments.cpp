#include "app/app_arguments.h"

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
        value = args[++i];
      } else {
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
         "  --home DIR  the home folder holding options/options.ini\n";
}

}  // namespace corvane::app
