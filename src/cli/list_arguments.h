#pragma once

// The command line of `corvane-cli list`, parsed into a plain record. Parsing has no side
// effects, so the front end and the tests share it. Safe from any thread.

#include <optional>
#include <string>
#include <vector>

#include "collect/address_mode.h"

namespace corvane {

struct ListArguments {
  AddressMode mode = AddressMode::kNone;
  std::string out;  // "-" = standard output
  bool append = false;
  std::string xlsx;                                 // empty = no spreadsheet
  std::string home;                                 // empty = the default home folder
  std::optional<std::string> item_host, mall_host;  // overrides of the [SERVICE] values
  std::string log;
  std::string address;
};

// Parses the arguments that follow "list". On a usage error returns nullopt and sets *error to
// a one-line reason.
std::optional<ListArguments> ParseListArguments(const std::vector<std::string>& args,
                                                std::string* error);

// The usage text of the list command.
std::string ListUsage();

}  // namespace corvane
