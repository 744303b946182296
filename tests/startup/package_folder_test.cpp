/*
 * Checks the order in which DefaultPackageFolder chooses among the program's home, the documents
 * folder and the user's home folder, using plain facts instead of the real system.
 */
#include "startup/package_folder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/utf8_path.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

TEST(PackageFolderTest, PackagesGoWhereTheSellerFindsThem) {
  const fs::path home = "/opt/corvane";
  const fs::path user = "/home/mei";
  const fs::path documents = user / PathFromUtf8("文档");
  // A portable copy or a given home wins even though a documents folder is known. Otherwise
  // "Corvane" is added to the documents folder or, failing that, the user's home. An empty user
  // home leads back to the program's home.
  const struct {
    const char* name;
    bool given, writable;
    std::optional<fs::path> documents;
    fs::path user_home;
    fs::path expected;
  } cases[] = {
      {"a portable copy keeps its packages beside the program", false, true, documents, user, home},
      {"a home given on the command line is kept", true, false, documents, user, home},
      {"an installed copy uses the documents folder", false, false, documents, user,
       documents / "Corvane"},
      {"without a documents folder, the home folder", false, false, std::nullopt, user,
       user / "Corvane"},
      {"no home folder known at all", false, false, std::nullopt, fs::path(), home},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PackageFolderFacts facts;
    facts.home = home;
    facts.home_given = c.given;
    facts.portable_copy = c.writable;
    facts.user_home = c.user_home;
    facts.documents = c.documents;
    EXPECT_EQ(DefaultPackageFolder(facts), c.expected);
  }
}

}  // namespace
}  // namespace corvane
