#include "copyjob/copy_job_environment.h"

#include "api/item_detail.h"

namespace corvane {

TransferResult FetchItemAnswer(const CopyJobEnvironment& environment, const std::string& item_id,
                               const CredentialPair& pair, const CancelToken* cancel) {
  if (environment.fetch_item_detail) return environment.fetch_item_detail(item_id, pair, cancel);
  return FetchItemDetailResult(item_id, pair.appKey, pair.appSecret,
                               environment.services.gateway_host, environment.services.proxy_host,
                               *environment.clock, cancel);
}

}  // namespace corvane
