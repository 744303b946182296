#pragma once

// CopyJobEnvironment is what a copy job works with and does not own: the item list, the settings,
// the activity log, the credentials, the service hosts, the output paths, the clock and the seams
// tests use to replace the network. The front end fills it once per job; the job and its workers
// only read it.

#include <functional>
#include <string>

#include "api/credentials.h"
#include "base/activity_log.h"
#include "base/clock.h"
#include "collect/item_list.h"
#include "collect/output_path.h"
#include "net/cancel_token.h"
#include "settings/service_config.h"
#include "settings/settings.h"

namespace corvane {

// Everything a copy job works with and does not own. The front end fills it; list, settings and
// log must outlive the job. The fetch seams, when set, are called from the worker threads.
struct CopyJobEnvironment {
  ItemList* list = nullptr;
  SettingsStore* settings = nullptr;
  ActivityLog* log = nullptr;
  CredentialList credentials;    // never empty when a job can start; read-only while it runs
  ServiceConfig services;        // gateway_host, proxy_host, mall_host
  OutputPaths output;            // OutputPath and PictureFolder()
  const Clock* clock = nullptr;  // nullptr = SystemClock()
  // Seams (empty = the real calls): FetchItemDetail with the services' hosts; picture downloads.
  std::function<std::string(const std::string& item_id, const CredentialPair& pair,
                            const CancelToken* cancel)>
      fetch_item_detail;
  std::function<std::string(const std::string& url)> fetch_description_picture;
  std::function<std::string(const std::string& url)> fetch_item_picture;
};

}  // namespace corvane
