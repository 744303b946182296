#pragma once

// What the copy-job benchmarks share: a sandbox marketplace in this process, the services and
// credentials that point Corvane at it, a scratch output folder, and one whole job over a list
// of items. Used by one benchmark thread at a time.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "api/credentials.h"
#include "collect/output_path.h"
#include "copyjob/copy_job.h"
#include "sandbox/sandbox.h"
#include "settings/service_config.h"
#include "settings/settings.h"

namespace corvane::bench {

class SandboxJob {
 public:
  // Starts the sandbox on a free port; ok() tells whether it and its credentials are there.
  explicit SandboxJob(sandbox::SandboxOptions options);
  ~SandboxJob();  // stops the sandbox and removes the output folder

  bool ok() const { return !credentials_.empty(); }
  const OutputPaths& output() const { return output_; }

  // Every description picture downloaded; a failed one keeps its address.
  static Settings AllPictures();

  // Copies `items` sandbox items with the settings into a fresh picture folder and waits for
  // the end; the number of items copied.
  int Copy(int items, const TransferSettings& transfer, const Settings& record = AllPictures());

  // Checks the package at the path against this sandbox with a CheckJob and waits for the end;
  // the number of items checked (nullopt when the check did not start).
  std::optional<int> Check(const std::string& package_path);

 private:
  std::unique_ptr<sandbox::Sandbox> marketplace_;
  ServiceConfig services_;
  CredentialList credentials_;
  std::filesystem::path dir_;
  OutputPaths output_;
};

}  // namespace corvane::bench
