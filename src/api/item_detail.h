#pragma once

// Fetches the detail record of one marketplace item ("taobao.item.get") with one credential pair:
// through the item-detail proxy for app keys ending in "99", otherwise through the open-platform
// gateway. The copy job's workers call it, up to five at once; each call uses only its arguments.

#include <string>
#include <string_view>

#include "base/clock.h"
#include "net/transfer_result.h"

namespace corvane {

class CancelToken;

// The fields the gateway is asked for, sent exactly as written here
// (repeated names and the trailing space included).
inline constexpr std::string_view kItemFields =
    "prop_img.url,prop_img.properties,item_img.url,desc,title,cid,price,num,post_fee,input_str,"
    "input_pids,seller_cids,props,input_pids,input_str,property_alias,sku,outer_id,approve_status,"
    "has_discount,has_invoice,has_warranty,has_showcase,valid_thru,list_time,modified,delist_time,"
    "postage_id,location,freight_payer,post_fee,express_fee,ems_fee,has_warranty,item_weight,"
    "item_size,features,food_security,wireless_desc ";

// The body of the proxy request: "_id=" + item number + "&m=" + Md5Text(item number + secret),
// both values percent-encoded.
std::string ProxyRequestBody(std::string_view item_number, std::string_view app_secret);

// What a gateway call without a complete credential pair fails with; nothing is sent.
inline constexpr char kIncompleteCredentialText[] = "应用凭证不完整";

// The answer to "taobao.item.get" for `item_number` as received (XML in whatever encoding the
// server sent) with its status, or an empty body and the reason when nothing usable was
// received: a transport failure, a time-out (90 seconds), an HTTP error status, a cancelled
// token, or an empty key or secret on the gateway route (kIncompleteCredentialText). An app key
// ending in "99" is sent as a POST to "http://" + proxy_host + "/item_get"; any other as a
// signed GET to "http://" + gateway_host + "/router/rest?", stamped with the clock's time. The
// reason never holds the key, the secret or the signed query.
TransferResult FetchItemDetailResult(std::string_view item_number, std::string_view app_key,
                                     std::string_view app_secret, std::string_view gateway_host,
                                     std::string_view proxy_host, const Clock& clock,
                                     const CancelToken* cancel = nullptr);

// The body of FetchItemDetailResult: empty bytes when nothing usable was received.
std::string FetchItemDetail(std::string_view item_number, std::string_view app_key,
                            std::string_view app_secret, std::string_view gateway_host,
                            std::string_view proxy_host, const Clock& clock,
                            const CancelToken* cancel = nullptr);

}  // namespace corvane
