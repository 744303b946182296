/*
 * Builds request URLs with BuildGatewayUrl, takes them apart again and compares names, values and
 * signature with hand-written expectations. ItemCallUrl makes the usual item call, QueryPairs
 * splits and decodes a query, and UpperMd5 hashes a text spelled out in the test, so the expected
 * signature does not come from the code under test. MarchSecond fixes the clock, which keeps the
 * timestamp and with it the signature the same on each run. PercentEncode is also tested by
 * itself.
 */
#include "api/gateway_url.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "base/clock.h"

namespace corvane {
namespace {

constexpr char kKey[] = "12345678";
constexpr char kSecret[] = "0123456789abcdef0123456789abcdef";
constexpr char kPrefix[] = "http://gw.example:8080/router/rest?";

// 2013-03-02 09:05:07 on the local clock.
FixedClock MarchSecond() {
  // The month, day, hour, minute and second all have a single digit, so the expected "2013-03-02
  // 09:05:07" also proves zero padding.
  const LocalTime t{.year = 2013, .month = 3, .day = 2, .hour = 9, .minute = 5, .second = 7};
  return FixedClock(CivilSecondsSinceEpoch(t) * 1000, 0);
}

// EVP_Digest reports the digest length in size, 16 for MD5, and each byte gives two digits, high
// half first: 0xD6 becomes "D6".
std::string UpperMd5(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_md5(), nullptr);
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string hex;
  for (unsigned int i = 0; i < size; ++i) {
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 0x0F];
  }
  return hex;
}

// A '%' without two hex digits after it is copied as it stands. A '+' is also copied, not read as
// a space, so a space sent as '+' would fail the comparisons.
std::string PercentDecode(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text before they are read. The casts are needed because
    // isxdigit is undefined for negative char values.
    if (text[i] == '%' && i + 2 < text.size() &&
        std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
      // Skips the two digits; the loop's own ++i passes the '%'.
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The decoded name/value pairs of a URL's query, in their order on the wire.
std::vector<std::pair<std::string, std::string>> QueryPairs(std::string_view url) {
  std::vector<std::pair<std::string, std::string>> pairs;
  // Without a '?', find gives npos and npos + 1 wraps to 0, so the whole text is taken as the
  // query.
  std::string_view query = url.substr(url.find('?') + 1);
  while (!query.empty()) {
    // The query is split before anything is decoded, so an encoded "%26" stays inside its value:
    // "num_iid=1%26v%3D3" gives the one pair num_iid, "1&v=3".
    const size_t amp = query.find('&');
    const std::string_view item = query.substr(0, amp);
    const size_t eq = item.find('=');
    pairs.emplace_back(PercentDecode(item.substr(0, eq)),
                       eq == std::string_view::npos ? "" : PercentDecode(item.substr(eq + 1)));
    // After the last item the query becomes empty, which ends the loop.
    query = amp == std::string_view::npos ? "" : query.substr(amp + 1);
  }
  return pairs;
}

std::vector<std::string> Names(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::vector<std::string> names;
  for (const auto& [name, value] : pairs) names.push_back(name);
  return names;
}

// The space at the end of the fields value is there to show that values are not trimmed. The
// fourth argument, the session, is empty, so no session pair is expected.
std::string ItemCallUrl(const std::string& item_number) {
  return BuildGatewayUrl("gw.example:8080", kKey, kSecret, "", "xml", "md5", "taobao.item.get",
                         {{"fields", "title,price "}, {"num_iid", item_number}}, MarchSecond());
}

TEST(BuildGatewayUrlTest, ItemCallSendsSortedPairsWithoutTheSessionAndEndsWithTheSignature) {
  const std::string url = ItemCallUrl("123");
  // Searching backwards from position 0 can match at the very start alone, which makes this a
  // starts-with test.
  ASSERT_EQ(url.rfind(kPrefix, 0), 0u) << url;
  // sizeof counts the closing NUL of kPrefix, hence the - 1; 8 is the length of "app_key=".
  EXPECT_EQ(url.substr(sizeof kPrefix - 1, 8), "app_key=");

  const auto pairs = QueryPairs(url);
  // The names are sorted except for "sign", which would otherwise stand before "sign_method". It
  // comes last because it is computed over the others.
  EXPECT_EQ(Names(pairs),
            (std::vector<std::string>{"app_key", "fields", "format", "method", "num_iid",
                                      "sign_method", "timestamp", "v", "sign"}));
  const std::vector<std::pair<std::string, std::string>> expected_values = {
      {"app_key", kKey},
      {"fields", "title,price "},
      {"format", "xml"},
      {"method", "taobao.item.get"},
      {"num_iid", "123"},
      {"sign_method", "md5"},
      {"timestamp", "2013-03-02 09:05:07"},
      {"v", "2.0"}};
  // Also bounded by pairs.size(), so a query that is too short fails the name check above without
  // a read past its end.
  for (size_t i = 0; i < expected_values.size() && i < pairs.size(); ++i) {
    EXPECT_EQ(pairs[i], expected_values[i]);
  }

  // The 6 added below is the length of "&sign=". An MD5 of 16 bytes makes 32 hex digits.
  const size_t sign_at = url.rfind("&sign=");
  ASSERT_NE(sign_at, std::string::npos);
  const std::string signature = url.substr(sign_at + 6);
  ASSERT_EQ(signature.size(), 32u);
  for (char c : signature)
    EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << signature;
}

TEST(BuildGatewayUrlTest, SignatureIsUpperCaseMd5OfSecretNamesValuesAndSecretInGbk) {
  struct Case {
    const char* label;
    std::string format;
    std::string sign_method;
    std::vector<ParamPair> params;
    // Each name is followed directly by its value, with no '=' or '&': num_iid with 123 adds
    // "num_iid123". The secret stands at both ends.
    std::string sign_text;  // the bytes the signature must be the MD5 of
  };
  const std::string s = kSecret;
  const std::string k = kKey;
  const std::string stamp = "timestamp2013-03-02 09:05:07";
  // Empty format and sign method must be signed as xml and md5. With "hmac" the text names hmac
  // but the digest is still MD5. The value "1&v=3" is hashed raw, so signing works on values
  // before percent-encoding. 中文 is hashed as the GBK bytes D6 D0 CE C4, not as its UTF-8 bytes.
  const std::vector<Case> cases = {
      {"item call",
       "xml",
       "md5",
       {{"fields", "title,price "}, {"num_iid", "123"}},
       s + "app_key" + k + "fieldstitle,price formatxmlmethodtaobao.item.getnum_iid123" +
           "sign_methodmd5" + stamp + "v2.0" + s},
      {"defaults for format and sign method",
       "",
       "",
       {{"num_iid", "123"}},
       s + "app_key" + k + "formatxmlmethodtaobao.item.getnum_iid123sign_methodmd5" + stamp +
           "v2.0" + s},
      {"md5 whatever the sign method says",
       "json",
       "hmac",
       {{"num_iid", "1&v=3"}},
       s + "app_key" + k + "formatjsonmethodtaobao.item.getnum_iid1&v=3sign_methodhmac" + stamp +
           "v2.0" + s},
      {"Chinese value hashed as GBK",
       "xml",
       "md5",
       {{"q", "中文"}},
       s + "app_key" + k + "formatxmlmethodtaobao.item.getq\xD6\xD0\xCE\xC4sign_methodmd5" + stamp +
           "v2.0" + s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string url =
        BuildGatewayUrl("gw.example:8080", kKey, kSecret, "", c.format, c.sign_method,
                        "taobao.item.get", c.params, MarchSecond());
    EXPECT_EQ(url.substr(url.rfind("&sign=") + 6), UpperMd5(c.sign_text));
  }
}

TEST(BuildGatewayUrlTest, EmptyKeyOrSecretGivesNoUrl) {
  // Key and secret are blanked in turn, so each must be enough by itself to give an empty string
  // instead of an unsigned URL.
  EXPECT_EQ(BuildGatewayUrl("gw.example", "", kSecret, "", "xml", "md5", "taobao.item.get",
                            {{"num_iid", "1"}}, MarchSecond()),
            "");
  EXPECT_EQ(BuildGatewayUrl("gw.example", kKey, "", "", "xml", "md5", "taobao.item.get",
                            {{"num_iid", "1"}}, MarchSecond()),
            "");
}

TEST(BuildGatewayUrlTest, NamesSortByteByByteAndEmptyPairsAreDropped) {
  // The order follows unsigned byte values: 'B' is 0x42, '_' 0x5F, 'a' 0x61, and 中 starts above
  // 0x7F, so signed chars would wrongly put it first. The caller's names are sorted together with
  // the built-in ones, which places "ab" before "app_key". The pair without a value and the one
  // without a name must both vanish.
  const std::string url = BuildGatewayUrl("gw.example", kKey, kSecret, "", "xml", "md5", "m",
                                          {{"中", "1"},
                                           {"ab", "2"},
                                           {"B", "3"},
                                           {"_x", "4"},
                                           {"a", "5"},
                                           {"empty", ""},
                                           {"", "orphan"}},
                                          MarchSecond());
  EXPECT_EQ(Names(QueryPairs(url)),
            (std::vector<std::string>{"B", "_x", "a", "ab", "app_key", "format", "method",
                                      "sign_method", "timestamp", "v", "中", "sign"}));
}

TEST(BuildGatewayUrlTest, ValuesAreEncodedSoTheyCannotAddParameters) {
  const std::string url = ItemCallUrl("1&v=3");
  // The '&' on both sides pins the whole parameter, so nothing can follow the value unnoticed.
  EXPECT_NE(url.find("&num_iid=1%26v%3D3&"), std::string::npos) << url;
  EXPECT_NE(url.find("&timestamp=2013-03-02%2009%3A05%3A07&"), std::string::npos) << url;
  EXPECT_NE(url.find("&fields=title%2Cprice%20&"), std::string::npos) << url;
  // An unencoded "1&v=3" would show up here as a second v with the value 3.
  int v_count = 0;
  for (const auto& [name, value] : QueryPairs(url)) {
    if (name == "v") {
      ++v_count;
      EXPECT_EQ(value, "2.0");
    }
  }
  EXPECT_EQ(v_count, 1);
}

TEST(PercentEncodeTest, OnlyUnreservedBytesStayAsTheyAre) {
  // Non-ASCII text is encoded byte by byte from UTF-8, with upper-case digits. The NUL case passes
  // its length because a plain literal would end at the first NUL.
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"AZaz09-._~", "AZaz09-._~"},
      {"", ""},
      {"a b", "a%20b"},
      {"1&v=3", "1%26v%3D3"},
      {"中文", "%E4%B8%AD%E6%96%87"},
      {"/+?#%,:", "%2F%2B%3F%23%25%2C%3A"},
      {std::string("\x00\xFF", 2), "%00%FF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(PercentEncode(c.in), c.out);
  }
}

}  // namespace
}  // namespace corvane
