#include "cli/cli_parser.h"

#include <CLI/CLI.hpp>
#include <algorithm>

namespace corvane {

bool ParseWithCli11(CLI::App& app, const std::vector<std::string>& args, std::string* error) {
  app.set_help_flag();  // each command answers --help itself, with its own usage text
  app.allow_extras();   // reported below in our own words
  // CLI11 takes the arguments last first.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::ArgumentMismatch& e) {
    const std::string what = e.what();
    *error = what.substr(0, what.find(':')) + " needs a value";
    return false;
  } catch (const CLI::ParseError& e) {
    *error = e.what();
    return false;
  }
  const std::vector<std::string> extras = app.remaining();
  if (!extras.empty()) {
    *error = "unknown argument: " + extras.front();
    return false;
  }
  return true;
}

}  // namespace corvane
