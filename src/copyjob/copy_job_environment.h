#pragma once

// CopyJobEnvironment is what a copy job works with and does not own: the item list, the settings,
// the activity log, the credentials, the service hosts, the output paths, the clock and the seams
// tests use to replace the network (and the check's read of its package). The front end fills it
// once per job; the job and its workers only read it.

#include <filesystem>
#include <functional>
#include <string>

#include "api/credentials.h"
#include "base/activity_log.h"
#include "base/clock.h"
#include "collect/item_list.h"
#include "collect/output_path.h"
#include "net/cancel_token.h"
#include "net/transfer_result.h"
#include "package/package_reader.h"
#include "settings/service_config.h"
#include "settings/settings.h"

namespace corvane {

class UnfinishedJobPaths;

// Everything a copy job works with and does not own. The front end fills it; list, settings,
// log and clock must outlive the job. The fetch seams, when set, are called from the worker
// threads.
struct CopyJobEnvironment {
  // The clock is required: every time stamp and picture name of the job reads it.
  explicit CopyJobEnvironment(const Clock& job_clock) : clock(&job_clock) {}

  ItemList* list = nullptr;
  SettingsStore* settings = nullptr;
  ActivityLog* log = nullptr;
  CredentialList credentials;  // never empty when a job can start; read-only while it runs
  ServiceConfig services;      // gateway_host, proxy_host, mall_host
  OutputPaths output;          // OutputPath and PictureFolder()
  const Clock* clock;          // never null
  // Where unfinished jobs are remembered for the next start (may be null: not remembered). The
  // job adds its package once its journal is open and forgets it once the journal is removed.
  UnfinishedJobPaths* unfinished_paths = nullptr;
  // Seams (empty = the real calls): FetchItemDetailResult with the services' hosts; picture
  // downloads. A failed result carries its reason, which goes into the log.
  std::function<TransferResult(const std::string& item_id, const CredentialPair& pair,
                               const CancelToken* cancel)>
      fetch_item_detail;
  std::function<TransferResult(const std::string& url)> fetch_description_picture;
  std::function<TransferResult(const std::string& url)> fetch_item_picture;
  // The check job's read of its package (empty = ReadPackage), called on the job's own thread.
  std::function<PackageRead(const std::filesystem::path& path)> read_package;
};

// The item's detail answer with the pair, through the environment's seam when it has one, else
// FetchItemDetailResult with its services' hosts: how every job and the preview fetch an item.
TransferResult FetchItemAnswer(const CopyJobEnvironment& environment, const std::string& item_id,
                               const CredentialPair& pair, const CancelToken* cancel);

}  // namespace corvane
