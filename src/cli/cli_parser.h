#pragma once

// The parts of corvane-cli's command lines that every command shares: running a CLI11 parser
// over the arguments after the command's name and turning its failures into one-line reasons.
// Safe from any thread.

#include <functional>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace corvane {

// Parses `args` (the arguments after the command's name, in order) with the app, whose options
// the caller has added. Options take their value as the next argument or after "=". False, with
// *error set to a one-line reason, for an unknown argument ("unknown argument: X"), an option
// without its value ("X needs a value") or any other parse failure.
bool ParseWithCli11(CLI::App& app, const std::vector<std::string>& args, std::string* error);

}  // namespace corvane
