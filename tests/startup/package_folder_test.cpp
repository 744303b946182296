#include "startup/package_folder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace corvane {
namespace {

namespace fs = std::filesystem;

TEST(PackageFolderTest, PackagesGoWhereTheSellerFindsThem) {
  const fs::path home = "/opt/corvane";
  const fs::path user = "/home/mei";
  const std::string documents = "XDG_DOCUMENTS_DIR=\"$HOME/文档\"\n";
  const struct {
    const char* name;
    bool given, writable;
    std::optional<std::string> user_dirs;
    fs::path user_home;
    fs::path expected;
  } cases[] = {
      {"a portable copy keeps its packages beside the program", false, true, documents, user, home},
      {"a home given on the command line is kept", true, false, documents, user, home},
      {"an installed copy uses the documents folder", false, false, documents, user,
       user / "文档" / "Corvane"},
      {"without user directories, the home folder", false, false, std::nullopt, user,
       user / "Corvane"},
      {"a documents folder that is the home folder itself", false, false,
       "XDG_DOCUMENTS_DIR=\"$HOME/\"\n", user, user / "Corvane"},
      {"no home folder known at all", false, false, std::nullopt, fs::path(), home},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PackageFolderFacts facts;
    facts.home = home;
    facts.home_given = c.given;
    facts.program_dir_writable = c.writable;
    facts.user_home = c.user_home;
    facts.user_dirs = c.user_dirs;
    EXPECT_EQ(DefaultPackageFolder(facts), c.expected);
  }
}

TEST(PackageFolderTest, TheDocumentsFolderIsReadAsTheUserDirectoriesFileWritesIt) {
  const fs::path user = "/home/mei";
  const struct {
    const char* text;
    std::optional<fs::path> expected;
  } cases[] = {
      {"# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
       "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n",
       user / "Documents"},
      {"XDG_DOCUMENTS_DIR=\"/srv/docs/\"\r\n", fs::path("/srv/docs")},
      {"XDG_DOCUMENTS_DIR=\"$HOME/a\"\nXDG_DOCUMENTS_DIR=\"$HOME/b\"\n", user / "b"},
      {"XDG_DOCUMENTS_DIR=\"$HOME\"\n", std::nullopt},
      {"XDG_DOCUMENTS_DIR=\"relative/docs\"\n", std::nullopt},
      {"XDG_DOCUMENTS_DIR=$HOME/Documents\n", std::nullopt},
      {"XDG_DOCUMENTS_DIR=\"$HOMEWORK\"\n", std::nullopt},
      {"  # XDG_DOCUMENTS_DIR=\"$HOME/x\"\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DocumentsFolder(c.text, user), c.expected);
  }
}

}  // namespace
}  // namespace corvane
