/*
 * Requests an item's detail record over one of two routes, chosen by the app key's ending. The
 * proxy route posts the item number with a digest, while the gateway route sends a signed GET
 * built by BuildGatewayUrl; both finish in TimedRequestResult with the caller's cancel token.
 */
#include "api/item_detail.h"

#include <vector>

#include "api/gateway_url.h"
#include "net/timed_request.h"
#include "text/md5_text.h"

namespace corvane {

std::string ProxyRequestBody(std::string_view item_number, std::string_view app_secret) {
  // Only the digest goes into the body, not the secret itself. The digest covers the plain item
  // number, before percent-encoding.
  const std::string m = Md5Text(std::string(item_number) + std::string(app_secret));
  return "_id=" + PercentEncode(item_number) + "&m=" + PercentEncode(m);
}

TransferResult FetchItemDetailResult(std::string_view item_number, std::string_view app_key,
                                     std::string_view app_secret, std::string_view gateway_host,
                                     std::string_view proxy_host, const Clock& clock,
                                     const CancelToken* cancel) {
  TimedRequestOptions options;
  options.cancel = cancel;
  if (app_key.ends_with("99")) {
    options.method = "POST";
    options.post_data = ProxyRequestBody(item_number, app_secret);
    return TimedRequestResult("http://" + std::string(proxy_host) + "/item_get", options);
  }
  const std::vector<ParamPair> params = {{"fields", std::string(kItemFields)},
                                         {"num_iid", std::string(item_number)}};
  const std::string url = BuildGatewayUrl(gateway_host, app_key, app_secret, "", "xml", "md5",
                                          "taobao.item.get", params, clock);
  // BuildGatewayUrl returns an empty address only for an empty key or secret, so the call ends
  // here before any request.
  if (url.empty()) return TransferResult::Failure(kIncompleteCredentialText);
  return TimedRequestResult(url, options);
}

std::string FetchItemDetail(std::string_view item_number, std::string_view app_key,
                            std::string_view app_secret, std::string_view gateway_host,
                            std::string_view proxy_host, const Clock& clock,
                            const CancelToken* cancel) {
  // The failure reason is dropped here; a caller that needs it has to use FetchItemDetailResult.
  return FetchItemDetailResult(item_number, app_key, app_secret, gateway_host, proxy_host, clock,
                               cancel)
      .body;
}

}  // namespace corvane
