#pragma once

// Startup holds the rules every front end follows before it can collect or copy: where the home
// folder is, reading (or creating) options/options.ini, keeping the installation identifier,
// loading the settings and the [SERVICE] values with this run's overrides, fetching the
// credential list, the default and the fresh output path and turning a chosen output path into
// absolute output paths. `corvane-cli` and the window both use it, so they start alike. Used by one
// thread at a time; LoadCredentialList blocks on the network and belongs off a window thread.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/credentials.h"
#include "base/clock.h"
#include "base/ini_file.h"
#include "collect/output_path.h"
#include "settings/service_config.h"
#include "settings/settings.h"

namespace corvane {

class CancelToken;

struct StartupRequest {
  std::filesystem::path program_dir;  // the folder of the running program
  std::filesystem::path home;         // empty = DefaultHome(program_dir), made when missing
  // Values that replace the [SERVICE] values of the file for this run only. A given install_id
  // is used as it is, and the options file is then never written.
  std::optional<std::string> gateway_host, proxy_host, credential_base, item_host, mall_host,
      install_id, credential_key;
};

class Startup {
 public:
  Startup();
  ~Startup();
  Startup(const Startup&) = delete;
  Startup& operator=(const Startup&) = delete;

  // Resolves the home folder and reads the options file. A home folder that was given must
  // exist; the default one is made when missing (with the folders above it: a fresh user may have
  // no configuration folder yet), as is its options folder, so that an
  // installation identifier made now is kept for later runs. The identifier is made and written
  // back once, unless the request gives one. False with a message for the user in *error when
  // the home folder is missing or is no folder, or the options file cannot be used.
  bool Open(const StartupRequest& request, std::string* error);

  const std::filesystem::path& home() const { return home_; }
  IniFile& options() { return *options_; }
  SettingsStore& settings() { return settings_; }
  // What Open found in the saved settings that cannot be used (a stored price rule, lines of the
  // word list), one line each for the front end to show; those parts are left out.
  const std::vector<std::string>& setting_problems() const { return setting_problems_; }
  const ServiceConfig& services() const { return services_; }
  ServiceConfig& services() { return services_; }

  // Whether the [SERVICE] values name a credential service (ServiceConfigured): a fresh copy
  // has none, and then asking for credentials cannot succeed.
  bool service_configured() const;
  // What a front end says when service_configured() is false (MissingServiceText).
  std::string MissingServiceMessage() const;

  // The credential list from the configured service, or why there is none (the front end then
  // says "预定信息 加载失败，请重新启动--" with the reason, and ends).
  CredentialLoad LoadCredentialList() const;

  // The folder new packages go to by default (DefaultPackageFolder): the home folder for a
  // portable copy or a given home, else "Corvane" in the documents or the home folder, made by
  // Open when missing (when it cannot be made, the home folder). Unfinished jobs are looked for
  // here.
  const std::filesystem::path& package_folder() const { return package_folder_; }

  // The default package path: the package folder + "/csv" + the seconds time stamp + ".csv".
  std::string DefaultOutputPath(const Clock& clock) const;
  // The default package path for the next job once a package was written: the stamp counts
  // seconds, so a second job within the same second gets "_2", "_3", … before ".csv", past every
  // package and every unfinished job's journal already there, so the proposal replaces nothing.
  std::string FreshOutputPath(const Clock& clock) const;

  // Why ResolveOutput gave no paths: the name itself, which the user must write again (bad
  // usage on the command line), or the place it names, which the run cannot start in.
  enum class OutputProblem { kBadName, kIsFolder, kNoFolder };

  // The output paths for a chosen package path, made absolute so that the local picture
  // references in the descriptions lead to the files wherever the package is opened from; a
  // relative path is placed in `relative_to`. Blanks around the path are dropped. nullopt with a
  // message in *error (and the kind in *problem, when given) when the path is blank or names no
  // file on this system as written (IsUsablePathText: "请检查保存的文件名是否正确！"), the name
  // has no base name ("请检查文件名是否正确！"), the path is a folder, or its folder does not
  // exist.
  static std::optional<OutputPaths> ResolveOutput(const std::string& chosen,
                                                  const std::filesystem::path& relative_to,
                                                  std::string* error,
                                                  OutputProblem* problem = nullptr);
  // The seller's "保存路径" as ResolveOutput takes it: the box is the seller's own text, and a
  // name without a folder ("shopout", "sub/x.csv") means the package folder, where the seller
  // finds packages, never the folder the program happened to be started from.
  std::optional<OutputPaths> ResolveTypedOutput(const std::string& typed, std::string* error) const;
  // Where a file dialog for this path opens: the folder of the path (a relative one in the
  // package folder) when that folder exists, else the package folder.
  std::filesystem::path DialogFolder(const std::string& path) const;

 private:
  std::filesystem::path home_;
  std::filesystem::path package_folder_;
  std::unique_ptr<IniFile> options_;
  SettingsStore settings_;
  std::vector<std::string> setting_problems_;
  ServiceConfig services_;
};

}  // namespace corvane
