#include "sandbox/item_api.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>

#include "sandbox/item_generator.h"
#include "text/md5_text.h"
#include "text/xml_path.h"

namespace corvane::sandbox {
namespace {

// The space at the end matters to GatewayDecodesPlusAsASpace: "fields" sorts before "timestamp",
// so this space gives the first %20 in the query.
constexpr char kItemFields[] =
    "prop_img.url,prop_img.properties,item_img.url,desc,title,cid,price,num,post_fee,input_str,"
    "input_pids,seller_cids,props,input_pids,input_str,property_alias,sku,outer_id,approve_status,"
    "has_discount,has_invoice,has_showcase,valid_thru,list_time,modified,delist_time,postage_id,"
    "location,freight_payer,post_fee,express_fee,ems_fee,has_warranty,item_weight,item_size,"
    "features,food_security,wireless_desc ";
constexpr uint64_t kSeed = 11;
constexpr int kPort = 18765;

std::string PercentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Reading bytes as unsigned keeps std::isalnum defined and the table index below non-negative
  // for UTF-8 bytes from 0x80 up, where plain char may be signed.
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// The query a client builds: the call's and the system parameters, `changes` applied (an
// absent value removes the pair), signed as the open platform asks, every name and value
// percent-encoded.
std::string SignedQuery(const std::string& key, const std::string& secret,
                        const std::string& num_iid,
                        const std::map<std::string, std::optional<std::string>>& changes = {}) {
  std::map<std::string, std::string> params = {{"fields", kItemFields},
                                               {"num_iid", num_iid},
                                               {"app_key", key},
                                               {"format", "xml"},
                                               {"sign_method", "md5"},
                                               {"v", "2.0"},
                                               {"method", "taobao.item.get"},
                                               {"session", ""},
                                               {"timestamp", "2013-03-02 09:05:07"}};
  // Changes go in before signing, so the signature still fits the altered pairs and a rejection
  // comes from the altered parameter itself.
  for (const auto& [name, value] : changes) {
    if (value) {
      params[name] = *value;
    } else {
      params.erase(name);
    }
  }
  std::string sign_text = secret;
  std::string query;
  for (const auto& [name, value] : params) {  // std::map: sorted by name, byte-wise
    if (value.empty()) continue;
    // The signature covers the plain text while the query carries the encoded form, so the
    // receiver has to decode before it checks.
    sign_text += name + value;
    query += PercentEncode(name) + "=" + PercentEncode(value) + "&";
  }
  sign_text += secret;
  std::string sign = Md5Text(sign_text);
  std::transform(sign.begin(), sign.end(), sign.begin(), ::toupper);
  return query + "sign=" + sign;
}

std::string Msg(const ApiAnswer& answer) {
  XmlPath xml;
  // No case expects this text, so an answer that is not XML fails the comparison instead of
  // passing for an empty message.
  if (!xml.Load(answer.body)) return "<unparsable>";
  return xml.GetValue("error_response/code") + " " + xml.GetValue("@1/msg");
}

// Credentials are told apart by position: 0 signs for the gateway, 2 for the proxy, 1 and 5 are on
// the limited list, and 3 lends only its secret. Six are made so that index 5 exists. The number
// 123456789 is listed as missing.
class ItemApiTest : public ::testing::Test {
 protected:
  ItemApiTest()
      : credentials_(MakeCredentials(kSeed, 6)),
        api_(kSeed, kPort, credentials_, {credentials_[1].app_key, credentials_[5].app_key},
             {"123456789"}) {}

  const SandboxCredential& gateway_pair() const { return credentials_[0]; }
  const SandboxCredential& proxy_pair() const { return credentials_[2]; }

  // The body names no app key; the credential shows only in m, the digest of the item number
  // followed by its secret.
  std::string ProxyBody(const SandboxCredential& pair, const std::string& num_iid) const {
    return "_id=" + num_iid + "&m=" + Md5Text(num_iid + pair.app_secret);
  }

  // Must stay declared before api_: members are initialised in this order, and api_ is built from
  // these elements.
  std::vector<SandboxCredential> credentials_;
  ItemApi api_;
};

TEST_F(ItemApiTest, GatewayAnswersACorrectlySignedRequestWithTheGeneratedItem) {
  const ApiAnswer answer =
      api_.Gateway(SignedQuery(gateway_pair().app_key, gateway_pair().app_secret, "12345678"));
  XmlPath xml;
  ASSERT_TRUE(xml.Load(answer.body)) << answer.body.substr(0, 200);
  EXPECT_EQ(xml.GetValue("@1/msg"), "");
  const GeneratedItem item = GenerateItem(kSeed, "12345678", kPort);
  EXPECT_EQ(xml.GetValue("item_get_response/item/title"), item.title);
  EXPECT_EQ(xml.GetValue("item_get_response/item/num_iid"), "12345678");
  EXPECT_EQ(answer.body, RenderItemAnswer(item));
}

TEST_F(ItemApiTest, GatewayRejectsEveryFaultyRequestWithItsCodeAndMsg) {
  const std::string key = gateway_pair().app_key;
  const std::string secret = gateway_pair().app_secret;
  std::string bad_sign = SignedQuery(key, secret, "12345678");
  // Swaps the last digit for a different one that is still upper-case hex, so only the value of
  // the signature is wrong.
  bad_sign.back() = bad_sign.back() == 'A' ? 'B' : 'A';
  // Some cases also settle which check reports first: the unknown key is signed with another key's
  // secret, yet gives 29 and not 25. Number 1000404 is missing because of its ending, 123456789
  // because the fixture lists it.
  const struct {
    const char* name;
    std::string query;
    const char* expected;
  } kCases[] = {
      {"bad signature", bad_sign, "25 Invalid signature"},
      {"signed with another secret", SignedQuery(key, credentials_[3].app_secret, "12345678"),
       "25 Invalid signature"},
      {"unknown key", SignedQuery("10000001", secret, "12345678"), "29 Invalid app key"},
      {"no key", SignedQuery(key, secret, "12345678", {{"app_key", std::nullopt}}),
       "28 Missing app key"},
      {"missing item by rule", SignedQuery(key, secret, "1000404"), "15 Remote service error"},
      {"missing item by list", SignedQuery(key, secret, "123456789"), "15 Remote service error"},
      {"item number too short", SignedQuery(key, secret, "1234"), "41 Invalid arguments:num_iid"},
      {"limited key", SignedQuery(credentials_[1].app_key, credentials_[1].app_secret, "12345678"),
       "7 App Call Limited"},
      {"other method", SignedQuery(key, secret, "12345678", {{"method", "taobao.item.add"}}),
       "22 Invalid method"},
      {"json format", SignedQuery(key, secret, "12345678", {{"format", "json"}}),
       "23 Invalid format"},
      {"hmac", SignedQuery(key, secret, "12345678", {{"sign_method", "hmac"}}),
       "41 Invalid arguments:sign_method"},
      {"bad timestamp", SignedQuery(key, secret, "12345678", {{"timestamp", "2013-3-2 9:05:07"}}),
       "31 Invalid timestamp"},
      {"version 1", SignedQuery(key, secret, "12345678", {{"v", "1.0"}}), "34 Unsupported version"},
      {"no fields", SignedQuery(key, secret, "12345678", {{"fields", std::nullopt}}),
       "40 Missing required arguments:fields"},
      {"no item number", SignedQuery(key, secret, "12345678", {{"num_iid", std::nullopt}}),
       "40 Missing required arguments:num_iid"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Msg(api_.Gateway(c.query)), c.expected);
  }
}

TEST_F(ItemApiTest, GatewayDecodesPlusAsASpace) {
  std::string query = SignedQuery(gateway_pair().app_key, gateway_pair().app_secret, "12345678");
  const size_t space = query.find("%20");
  ASSERT_NE(space, std::string::npos);
  // The signature is left as it was, so the request passes only if + is turned back into a space
  // before the check.
  query.replace(space, 3, "+");
  EXPECT_EQ(Msg(api_.Gateway(query)), " ");  // an item answer: no code, no msg
}

TEST_F(ItemApiTest, ProxyAcceptsTheDigestOfAProxyCredentialOnly) {
  XmlPath xml;
  ASSERT_TRUE(xml.Load(api_.Proxy(ProxyBody(proxy_pair(), "87654321")).body));
  EXPECT_EQ(xml.GetValue("item_get_response/item/title"),
            GenerateItem(kSeed, "87654321", kPort).title);

  // The body without _id also has a useless m, and the missing argument is what gets reported.
  const struct {
    const char* name;
    std::string body;
    const char* expected;
  } kCases[] = {
      {"wrong m", "_id=87654321&m=" + Md5Text("87654321x"), "25 Invalid signature"},
      {"digest of a gateway credential", ProxyBody(gateway_pair(), "87654321"),
       "25 Invalid signature"},
      {"upper-case m",
       "_id=87654321&m=" +
           [&] {
             std::string m = Md5Text("87654321" + proxy_pair().app_secret);
             std::transform(m.begin(), m.end(), m.begin(), ::toupper);
             return m;
           }(),
       "25 Invalid signature"},
      {"no item number", "m=00", "40 Missing required arguments:_id"},
      {"missing item", ProxyBody(proxy_pair(), "55555404"), "15 Remote service error"},
      {"limited proxy key", ProxyBody(credentials_[5], "87654321"), "7 App Call Limited"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Msg(api_.Proxy(c.body)), c.expected);
  }
}

// A client meets an item's trait whichever of the two it asks.
TEST_F(ItemApiTest, GatewayAndProxyAnswerEveryHostileItemAlike) {
  const ItemApi hostile(kSeed, kPort, credentials_, {}, {}, std::nullopt, HostileItems{true, 0});
  for (int digits = 0; digits <= 14; ++digits) {
    const std::string number = std::to_string(87654300 + digits);
    SCOPED_TRACE(number);
    const ApiAnswer gateway =
        hostile.Gateway(SignedQuery(gateway_pair().app_key, gateway_pair().app_secret, number));
    const ApiAnswer proxy = hostile.Proxy(ProxyBody(proxy_pair(), number));
    EXPECT_EQ(gateway.body, proxy.body);
    EXPECT_EQ(gateway.content_type, proxy.content_type);
    EXPECT_EQ(gateway.body == api_.Proxy(ProxyBody(proxy_pair(), number)).body,
              HostileTraitOf(number) == HostileTrait::kNone);
  }
}

TEST(FormTextTest, DecodesEscapesKeepsMalformedOnesAndSplitsAtTheFirstEquals) {
  // Names are decoded as well as values, and hex digits may be in either case. "%zz" is no escape
  // and stays as it is, "c==d" keeps the second equals sign in its value, and a bare "e" gets an
  // empty value.
  const FormPairs pairs = ParseFormText("a=1%2C2&b=x%zz&c==d&e&%E6%B7%98=%e5%ae%9d");
  const FormPairs expected = {{"a", "1,2"}, {"b", "x%zz"}, {"c", "=d"}, {"e", ""}, {"淘", "宝"}};
  EXPECT_EQ(pairs, expected);
}

TEST(GatewaySignatureTest, SignsTheGbkBytesOfSortedNonEmptyPairs) {
  // secret + "a" + "1" + "b" + "淘" (GBK: CC D4) + secret; "c" is empty and "sign" excluded.
  const FormPairs pairs = {{"b", "淘"}, {"sign", "X"}, {"c", ""}, {"a", "1"}};
  // The GBK bytes are spelled out, so the expected digest does not rest on the conversion under
  // test. The escape \xD4 ends before S because S is no hex digit.
  std::string expected = Md5Hex("Sa1b\xCC\xD4S");
  std::transform(expected.begin(), expected.end(), expected.begin(), ::toupper);
  EXPECT_EQ(GatewaySignature(pairs, "S"), expected);
}

}  // namespace
}  // namespace corvane::sandbox
