#pragma once

// What every corvane-cli command that runs the field rules does before its job starts (copy and
// check alike): the fixed clock of CORVANE_FIXED_TIME, the word list, the home folder with its
// settings and this run's overrides, and the credentials. Runs on the command's thread.

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

#include "api/credentials.h"
#include "cli/copy_arguments.h"
#include "settings/settings.h"
#include "startup/startup.h"

namespace corvane {

// The folder a relative path on the command line is taken from: the working folder, as the shell
// that completed it and every other command-line program mean it (empty when the system cannot
// say, which leaves the path relative).
std::filesystem::path WorkingFolder();

// Applies the command line's settings overrides to the loaded settings, for this run only.
void ApplyOverrides(const CopyArguments& args, SettingsStore* store);

// CORVANE_FIXED_TIME into *fixed_time (nullopt when unset); false, with the message on err, when
// it is set to anything but digits.
bool ReadFixedTime(std::ostream& err, std::optional<int64_t>* fixed_time);

// The run's word list (--words) into *words; an exit status when it cannot be used.
std::optional<int> ReadWordList(const CopyArguments& args, std::ostream& err,
                                std::optional<std::string>* words);

// Opens the home folder with the run's overrides and word list and loads the credentials; an
// exit status when the run cannot start.
std::optional<int> OpenHome(const CopyArguments& args, const std::filesystem::path& program_dir,
                            std::optional<std::string>* words, std::ostream& err, Startup* startup,
                            CredentialList* credentials);

}  // namespace corvane
