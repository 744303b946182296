/*
 * Checks that DefaultHome falls back to ".config" under HOME when XDG_CONFIG_HOME gives no
 * absolute path.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "settings/settings_file.h"
#include "support/user_folders.h"

// The POSIX user folders' own rules (user_folders_win_test.cpp holds the Windows ones).
namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing_support::ScopedEnvironment;

TEST(UserFoldersTest, AnUnsetEmptyOrRelativeConfigVariableMeansTheHomeFoldersConfig) {
  const ScopedEnvironment home("HOME", "/home/seller");
  for (const std::optional<std::string>& xdg_value :
       {std::optional<std::string>(), std::optional<std::string>(""),
        std::optional<std::string>("relative/config")}) {
    SCOPED_TRACE(xdg_value.value_or("<unset>"));
    // Lives for one pass only, so each value is withdrawn before the next is set, while the HOME
    // override holds for the whole test.
    const ScopedEnvironment xdg("XDG_CONFIG_HOME", xdg_value);
    EXPECT_EQ(DefaultHome("/nowhere/corvane"), fs::path("/home/seller/.config/corvane"));
  }
}

}  // namespace
}  // namespace corvane
