#pragma once

// Where new data packages go by default. A portable copy (a program folder this process may
// write into) and a run with a home folder given keep its packages in the home folder; an
// installed copy keeps options.ini in the configuration folder, where the seller never looks,
// so its packages go to a visible folder instead: "Corvane" in the user's documents folder
// (UserDocumentsFolder), else in the home folder. Plain functions; safe from any thread.

#include <filesystem>
#include <optional>

namespace corvane {

struct PackageFolderFacts {
  std::filesystem::path home;       // the program's home folder (options.ini's)
  bool home_given = false;          // the run named its home folder (--home)
  bool portable_copy = false;       // a writable program folder that is not installed
  std::filesystem::path user_home;  // UserHome()
  std::optional<std::filesystem::path> documents;  // UserDocumentsFolder()
};

// The default package folder for these facts (not created).
std::filesystem::path DefaultPackageFolder(const PackageFolderFacts& facts);

}  // namespace corvane
