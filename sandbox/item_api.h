#pragma once

// ItemApi answers the two item-detail endpoints of the sandbox: the open platform's REST gateway
// (GET "/router/rest?<signed query>", method "taobao.item.get") and the maker's item-detail proxy
// (POST "/item_get", body "_id=<item number>&m=<md5>"). It checks every request as the real
// services do and answers the item's XML document or an "error_response". The Sandbox owns one;
// it is read-only after construction and safe to call from any thread.
//
// Gateway checks, in this order, and their answers (code, msg):
//   app_key missing 28 "Missing app key"; app_key unknown 29 "Invalid app key";
//   method missing 21 "Missing method"; method not "taobao.item.get" 22 "Invalid method";
//   format not "xml" 23 "Invalid format"; sign missing 24 "Missing signature";
//   sign_method not "md5" 41 "Invalid arguments:sign_method";
//   timestamp missing 30 "Missing timestamp"; timestamp not "YYYY-MM-DD HH:MM:SS" 31 "Invalid
//   timestamp"; v missing 32 "Missing version"; v not "2.0" 34 "Unsupported version";
//   signature wrong 25 "Invalid signature"; app key limited 7 "App Call Limited";
//   fields missing 40 "Missing required arguments:fields"; num_iid missing 40 "Missing required
//   arguments:num_iid"; num_iid not 5-15 digits 41 "Invalid arguments:num_iid";
//   item missing 15 "Remote service error" (sub_code "isv.item-get-service-error:ITEM_NOT_FOUND").
// The signature is MD5 (upper-case hexadecimal) of the GBK bytes of secret + name1 + value1 + ...
// + secret over the decoded parameters sorted by name byte-wise (equal names keep their order),
// pairs with an empty name or value left out, "sign" itself excluded. The query is decoded as a
// form: "%XX" escapes, and "+" as a space. Every fields value is accepted; the answer always
// holds every field.
//
// Proxy checks: _id missing 40 "Missing required arguments:_id"; _id not 5-15 digits 41; m not
// the lower-case md5hex(GBK bytes of item number + app secret) of any credential whose app key
// ends in "99" 25 "Invalid signature"; that credential limited 7; item missing 15.
//
// With hostile items, both answer an item with a trait (item_generator.h) in its form:
// kErrorAnswer the missing item's error_response, kEmptyAnswer an empty body, kCutAnswer the
// first half of the answer's bytes, kSingleQuotedDeclaration the UTF-8 answer declared
// <?xml version='1.0' encoding='utf-8'?>, kHtmlAnswer an HTML page ("text/html;charset=UTF-8").

#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sandbox/credential_service.h"
#include "sandbox/item_drift.h"
#include "sandbox/item_generator.h"

namespace corvane::sandbox {

using FormPairs = std::vector<std::pair<std::string, std::string>>;

// The pairs of a query or form body in their order: split at "&", then at the first "=";
// "%XX" escapes decoded (a malformed escape stays as written), "+" read as a space.
FormPairs ParseFormText(std::string_view text);

// The signature the gateway expects for the pairs (see above); 32 upper-case hexadecimal digits.
std::string GatewaySignature(const FormPairs& pairs, std::string_view secret);

struct ApiAnswer {
  std::string body;          // the XML document as sent
  std::string content_type;  // "text/xml;charset=UTF-8" or "text/xml;charset=GBK" (or HTML)
};

class ItemApi {
 public:
  // With picture_counts, every item has pictures of that shape; with hostile.enabled, items
  // carry their number's trait.
  ItemApi(uint64_t seed, int port, std::vector<SandboxCredential> credentials,
          std::set<std::string> limited_keys, std::set<std::string> missing_items,
          std::optional<PictureCounts> picture_counts = std::nullopt, HostileItems hostile = {},
          DriftOptions drift = {});

  // The answer to GET "/router/rest?" + query (the raw query text after "?").
  ApiAnswer Gateway(std::string_view query) const;

  // The answer to POST "/item_get" with the raw form body.
  ApiAnswer Proxy(std::string_view body) const;

  // The changes the answers carry from now on; safe from any thread.
  void SetDrift(DriftOptions drift);
  // The change the item number's answer carries now.
  ItemDrift DriftNow(std::string_view num_iid) const;

 private:
  ApiAnswer ItemAnswer(std::string_view num_iid) const;

  uint64_t seed_;
  int port_;
  std::vector<SandboxCredential> credentials_;
  std::set<std::string> limited_keys_;
  std::set<std::string> missing_items_;
  std::optional<PictureCounts> picture_counts_;
  HostileItems hostile_;
  mutable std::mutex drift_mutex_;
  DriftOptions drift_;  // protected by drift_mutex_
};

}  // namespace corvane::sandbox
