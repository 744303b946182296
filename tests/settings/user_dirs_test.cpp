/*
 * Checks how DocumentsFolder finds the documents path in the text of an XDG user directories file;
 * it takes the text and the home folder as arguments, so no file is needed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "settings/settings_file.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

TEST(UserDirsTest, TheDocumentsFolderIsReadAsTheUserDirectoriesFileWritesIt) {
  const fs::path user = "/home/mei";
  // The last of several entries wins. "$HOME" must be a whole path component, so "$HOMEWORK" gives
  // nothing, and neither does an entry naming the home folder itself.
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
