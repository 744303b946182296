/*
 * Picks the default package folder by the first rule that fits, falling back to the program's home
 * folder when no user folder is known.
 */
#include "startup/package_folder.h"

#include <string>

namespace corvane {
namespace {

constexpr const char* kPackageSubfolder = "Corvane";

}  // namespace

std::filesystem::path DefaultPackageFolder(const PackageFolderFacts& facts) {
  if (facts.home_given || facts.portable_copy) return facts.home;
  if (facts.documents) return *facts.documents / kPackageSubfolder;
  if (!facts.user_home.empty()) return facts.user_home / kPackageSubfolder;
  return facts.home;
}

}  // namespace corvane
