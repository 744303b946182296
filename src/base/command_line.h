#pragma once

// A program's command-line arguments as UTF-8, one form per platform (chosen by CMake): on POSIX
// argv as given (UTF-8 under Corvane's locale); on Windows the UTF-16 command line converted,
// because the narrow argv there went through the ANSI code page and lost every character that
// code page lacks (a Chinese folder name). Called from main's thread.

#include <string>
#include <vector>

namespace corvane {

// The arguments after the program's name.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

}  // namespace corvane
