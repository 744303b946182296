#pragma once

// The tests' seam over the user's folders of each platform (user_folders_posix.cpp,
// user_folders_win.cpp), so that the settings and start-up tests state one rule for both: the
// folders are pointed at folders the test owns for the life of an object and put back after.
// On Linux these are $HOME, $XDG_CONFIG_HOME and the documents folder of user-dirs.dirs there; on
// Windows %USERPROFILE%, %APPDATA% and the Documents known folder (its per-user registry value,
// which is what the system reads; wine, where the suite runs, keeps it in the build's own prefix).
// One thread at a time, and not while another thread reads the environment.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane::testing_support {

// Sets one environment variable (UTF-8; nullopt removes it) and puts the old value back.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const std::optional<std::string>& value);
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

struct UserFolders {
  std::filesystem::path home;                      // $HOME, %USERPROFILE%
  std::filesystem::path config;                    // $XDG_CONFIG_HOME, %APPDATA%
  std::optional<std::filesystem::path> documents;  // none: the user has no documents folder
};

// Points the user's folders at the given ones for the object's life.
class ScopedUserFolders {
 public:
  explicit ScopedUserFolders(const UserFolders& folders);
  ~ScopedUserFolders();
  ScopedUserFolders(const ScopedUserFolders&) = delete;
  ScopedUserFolders& operator=(const ScopedUserFolders&) = delete;

 private:
  struct Saved;
  std::unique_ptr<Saved> saved_;
};

// The folder an installed copy keeps its settings in, inside the user's configuration folder.
std::filesystem::path InstalledSettingsFolder(const std::filesystem::path& config);

// Program folders that count as installed here, also when this process may write into them.
std::vector<std::filesystem::path> InstalledProgramFolders();

}  // namespace corvane::testing_support
