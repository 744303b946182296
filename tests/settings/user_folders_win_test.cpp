/*
 * Checks that UserConfigHome ignores an APPDATA value that is missing or relative, and that
 * DefaultHome builds on the same folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "settings/settings_file.h"
#include "support/user_folders.h"

// The Windows user folders' own rules (user_folders_posix_test.cpp holds the POSIX ones).
namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing_support::ScopedEnvironment;

TEST(UserFoldersTest, AnUnsetOrRelativeAppDataMeansTheRoamingAppDataKnownFolder) {
  fs::path roaming;
  {
    // The inner block ends this override before the relative one begins; the folder found here is
    // the expected value below.
    const ScopedEnvironment unset("APPDATA", std::nullopt);
    roaming = UserConfigHome();
  }
  EXPECT_TRUE(roaming.is_absolute()) << roaming;
  const ScopedEnvironment relative("APPDATA", "relative\\config");
  EXPECT_EQ(UserConfigHome(), roaming);
  EXPECT_EQ(DefaultHome("Z:\\nowhere\\corvane"), roaming / "Corvane");
}

}  // namespace
}  // namespace corvane
