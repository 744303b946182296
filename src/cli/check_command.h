#pragma once

// `corvane-cli check`: checks a package against the marketplace (CheckJob) and words its
// CheckOutcome: one line per changed item and the summary on standard output, the report and
// the updated package when asked for, the exit status. Runs on the calling thread; the job's
// workers run beside it.

#include <filesystem>

#include "cli/check_arguments.h"
#include "cli/copy_command.h"

namespace corvane {

// Runs the check and returns the exit status (0 checked, 3 some items not checked, 2 bad usage,
// 1 could not start, read the package or write what was asked for). io is the copy command's.
int RunCheckCommand(const CheckArguments& args, const std::filesystem::path& program_dir,
                    const CopyCommandIo& io);

}  // namespace corvane
