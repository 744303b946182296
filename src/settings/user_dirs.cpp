#include <string>

#include "base/ascii_text.h"
#include "base/utf8_path.h"
#include "settings/settings_file.h"

// The XDG user directories file (user-dirs.dirs), read for the documents folder. Plain text, so
// the same rules hold and are tested on every platform; only Linux has such a file.
namespace corvane {
namespace {

constexpr std::string_view kDocumentsKey = "XDG_DOCUMENTS_DIR=";
constexpr std::string_view kHomePrefix = "$HOME";

// The path without trailing separators, so that "/home/a/" and "/home/a" compare equal.
std::filesystem::path WithoutTrailingSeparator(const std::filesystem::path& path) {
  std::string text = PathToUtf8(path.lexically_normal());
  while (text.size() > 1 && IsPathSeparator(text.back())) text.pop_back();
  return PathFromUtf8(text);
}

}  // namespace

std::optional<std::filesystem::path> DocumentsFolder(std::string_view user_dirs,
                                                     const std::filesystem::path& user_home) {
  std::optional<std::filesystem::path> found;
  while (!user_dirs.empty()) {
    const size_t end = user_dirs.find('\n');
    const std::string_view line = TrimBlanks(user_dirs.substr(0, end), kLineBlanks);
    user_dirs = end == std::string_view::npos ? std::string_view() : user_dirs.substr(end + 1);
    if (!line.starts_with(kDocumentsKey)) continue;
    std::string_view value = line.substr(kDocumentsKey.size());
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') {
      found.reset();
      continue;
    }
    value = value.substr(1, value.size() - 2);
    std::filesystem::path folder;
    if (value.starts_with(kHomePrefix)) {
      std::string_view rest = value.substr(kHomePrefix.size());
      if (!rest.empty() && rest.front() != '/') {
        found.reset();  // "$HOMEX" is no path under the home folder
        continue;
      }
      while (rest.starts_with('/')) rest.remove_prefix(1);
      if (user_home.empty()) {
        found.reset();
        continue;
      }
      folder = rest.empty() ? user_home : user_home / PathFromUtf8(rest);
    } else if (value.starts_with('/')) {
      folder = PathFromUtf8(value);
    } else {
      found.reset();
      continue;
    }
    folder = WithoutTrailingSeparator(folder);
    // The home folder itself means the user has no documents folder.
    if (!user_home.empty() && folder == WithoutTrailingSeparator(user_home)) {
      found.reset();
      continue;
    }
    found = folder;  // the last assignment counts, as in a shell
  }
  return found;
}

}  // namespace corvane
