#pragma once

// The window program's command line: `corvane [--demo] [--home DIR]`, `corvane --version`.
// --demo runs this session against a local marketplace simulator; --home chooses the home folder
// as for corvane-cli. Plain functions, safe from any thread.

#include <optional>
#include <string>
#include <vector>

namespace corvane::app {

struct AppArguments {
  bool demo = false;
  std::string home;  // empty: the default home folder
  bool help = false;
};

// The arguments after the program name (Qt's own options already taken out). nullopt, with
// *error set, for an unknown argument or a --home without a folder.
std::optional<AppArguments> ParseAppArguments(const std::vector<std::string>& args,
                                              std::string* error);

std::string AppUsage();

// When the arguments hold --help, -h or --version: the text to print on standard output (the
// usage, or "corvane VERSION"); otherwise nullopt. Checked before the window system starts, so
// that both answer on a terminal without a display.
std::optional<std::string> AppInformationText(const std::vector<std::string>& args);

}  // namespace corvane::app
