#pragma once

// Where new data packages go by default. A portable copy (a program folder this process may
// write into) and a run with a home folder given keep its packages in the home folder; an
// installed copy keeps options.ini in the configuration folder, where the seller never looks,
// so its packages go to a visible folder instead: "Corvane" in the user's documents folder (the
// XDG user directories' XDG_DOCUMENTS_DIR), else in the home folder. Plain functions; safe from
// any thread.

#include <filesystem>
#include <optional>
#include <string_view>

namespace corvane {

struct PackageFolderFacts {
  std::filesystem::path home;            // the program's home folder (options.ini's)
  bool home_given = false;               // the run named its home folder (--home)
  bool program_dir_writable = false;     // a portable copy
  std::filesystem::path user_home;       // $HOME
  std::optional<std::string> user_dirs;  // the text of user-dirs.dirs, when there is one
};

// The documents folder named by XDG_DOCUMENTS_DIR in the text of a user-dirs.dirs file: a
// quoted "$HOME/…" (relative to user_home) or an absolute path. nullopt when the key is missing,
// malformed, relative, or names the home folder itself (the file's way to say "none").
std::optional<std::filesystem::path> DocumentsFolder(std::string_view user_dirs,
                                                     const std::filesystem::path& user_home);

// The default package folder for these facts (not created).
std::filesystem::path DefaultPackageFolder(const PackageFolderFacts& facts);

}  // namespace corvane
