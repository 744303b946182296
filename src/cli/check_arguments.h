#pragma once

// The command line of `corvane-cli check`, parsed into a plain record. The field-rule, home and
// service options are those of copy (AddRunOptions), so a check applies the rules a copy would.
// Parsing has no side effects. Safe from any thread.

#include <optional>
#include <string>
#include <vector>

#include "cli/copy_arguments.h"

namespace corvane {

struct CheckArguments {
  std::string package;        // the package to check
  std::string report;         // .xlsx or .csv; empty = none
  std::string out;            // the updated package; empty = none
  bool replace = false;       // --out may replace an existing file, the package checked included
  bool only_changed = false;  // the updated package holds only the rows that changed
  CopyArguments run;          // --home, --log, the field rules, the services
};

// Parses the arguments that follow "check". On a usage error returns nullopt and sets *error to
// a one-line reason.
std::optional<CheckArguments> ParseCheckArguments(const std::vector<std::string>& args,
                                                  std::string* error);

// The usage text of the check command.
std::string CheckUsage();

}  // namespace corvane
