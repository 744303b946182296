/*
 * Runs the item detail calls over real HTTP against a server on the loopback address.
 * RecordingServer answers the proxy's POST route and the gateway's GET route with different bodies
 * and keeps what it was sent. The tests check the returned bytes first and then the recorded
 * request. Signatures are recomputed here from the received, decoded parameters, as a receiver
 * would do it. The failure cases check the error text and that no request reached the server.
 */
#include "api/item_detail.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/cancel_token.h"

namespace corvane {
namespace {

constexpr char kSecret[] = "0123456789abcdef0123456789abcdef";
// The two answers differ in their title, so the returned body shows which route served the call.
constexpr char kProxyAnswer[] =
    "<item_get_response><item><title>proxy</title></item></item_get_response>";
constexpr char kGatewayAnswer[] =
    "<item_get_response><item><title>gw</title></item></item_get_response>";

// The gateway's signature is expected in upper case and the proxy's m field in lower case, hence
// the switch.
std::string Md5Hex(const std::string& bytes, bool upper) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_md5(), nullptr);
  const char* hex_digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < size; ++i) {
    hex += hex_digits[digest[i] >> 4];
    hex += hex_digits[digest[i] & 0x0F];
  }
  return hex;
}

// Holds copies, because the httplib request is gone once its handler has returned.
struct SeenRequest {
  std::string method;
  std::string path;
  std::string host;
  std::string content_type;
  std::string body;
  // A multimap keeps repeated names, so a smuggled second v would be counted, and it iterates in
  // name order, which GatewaySignature relies on.
  std::multimap<std::string, std::string> params;  // decoded query parameters
};

// A proxy and gateway stand-in on 127.0.0.1 that records every request it is sent.
class RecordingServer {
 public:
  // The handlers capture this, so the object must stay in place while the thread runs. Each one
  // records before it sets its answer, so a client that has the answer can already find its
  // request in seen().
  RecordingServer() {
    server_.Post("/item_get", [this](const httplib::Request& req, httplib::Response& res) {
      Record(req);
      res.set_content(kProxyAnswer, "text/xml");
    });
    server_.Get("/router/rest", [this](const httplib::Request& req, httplib::Response& res) {
      Record(req);
      res.set_content(kGatewayAnswer, "text/xml");
    });
    // One request per connection: a kept-alive connection would hold up stop().
    server_.set_keep_alive_max_count(1);
    // Binding before the thread starts means that port_ is known and host() is usable once the
    // constructor returns.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() is lost on a server that is not running yet, so wait until it is.
    while (!server_.is_running()) std::this_thread::yield();
  }
  ~RecordingServer() {
    // stop() makes listen_after_bind() return. The join must follow it, since destroying a
    // std::thread that is still joinable ends the process.
    server_.stop();
    thread_.join();
  }

  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
  // Returns a copy made under the lock, because handlers append from the server's threads.
  std::vector<SeenRequest> seen() {
    std::scoped_lock lock(mutex_);
    return seen_;
  }

 private:
  void Record(const httplib::Request& req) {
    std::scoped_lock lock(mutex_);
    seen_.push_back({req.method,
                     req.path,
                     req.get_header_value("Host"),
                     req.get_header_value("Content-Type"),
                     req.body,
                     {req.params.begin(), req.params.end()}});
  }

  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<SeenRequest> seen_;  // protected by mutex_
};

// The gateway's own check: MD5 over secret, the decoded pairs in name order, secret.
std::string GatewaySignature(const std::multimap<std::string, std::string>& params) {
  std::string text = kSecret;
  for (const auto& [name, value] : params) {
    // The signature cannot cover itself, so "sign" is left out. Names and values are joined
    // without separators.
    if (name != "sign") text += name + value;
  }
  return Md5Hex(text + kSecret, true);
}

TEST(ProxyRequestBodyTest, CarriesTheItemAndTheMd5OfItemAndSecret) {
  // The hash covers the raw item number followed by the secret, while the _id field carries the
  // percent-encoded form. For "1&m=0" the body therefore has "1%26m%3D0" but the MD5 is taken over
  // "1&m=0".
  EXPECT_EQ(ProxyRequestBody("123", kSecret),
            "_id=123&m=" + Md5Hex(std::string("123") + kSecret, false));
  // An item number cannot smuggle in a second field.
  EXPECT_EQ(ProxyRequestBody("1&m=0", kSecret),
            "_id=1%26m%3D0&m=" + Md5Hex(std::string("1&m=0") + kSecret, false));
}

TEST(FetchItemDetailTest, KeysEndingIn99GoToTheProxyAndOthersToTheGateway) {
  // "99" is the shortest key for the proxy. "12345909" contains two nines but ends in "09", and
  // "9" is too short to end in "99".
  const struct {
    const char* app_key;
    bool proxy;
  } cases[] = {
      {"12345699", true}, {"99", true}, {"12345678", false}, {"12345909", false}, {"9", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.app_key);
    // A new server for each key, so that seen() holds the requests of this one call.
    RecordingServer server;
    // Both hosts are the same server, so a call on the wrong route is still recorded and shows in
    // its method and path.
    const std::string body =
        FetchItemDetail("123", c.app_key, kSecret, server.host(), server.host(), SystemClock());
    const std::vector<SeenRequest> seen = server.seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].host, server.host());
    if (c.proxy) {
      EXPECT_EQ(body, kProxyAnswer);
      EXPECT_EQ(seen[0].method, "POST");
      EXPECT_EQ(seen[0].path, "/item_get");
      EXPECT_EQ(seen[0].content_type, "application/x-www-form-urlencoded");
      EXPECT_EQ(seen[0].body, "_id=123&m=" + Md5Hex(std::string("123") + kSecret, false));
    } else {
      EXPECT_EQ(body, kGatewayAnswer);
      EXPECT_EQ(seen[0].method, "GET");
      EXPECT_EQ(seen[0].path, "/router/rest");
    }
  }
}

TEST(FetchItemDetailTest, GatewayCallCarriesTheItemFieldsAndASignatureTheGatewayAccepts) {
  RecordingServer server;
  // The fifth argument is the proxy host. It points away from the server, so a call sent there
  // would leave seen() empty.
  FetchItemDetail("123", "12345678", kSecret, server.host(), "127.0.0.1:1", SystemClock());
  const std::vector<SeenRequest> seen = server.seen();
  ASSERT_EQ(seen.size(), 1u);
  const auto& params = seen[0].params;
  // A parameter that is missing or sent twice gives a placeholder text, which fails the comparison
  // and says why.
  const auto value = [&](const std::string& name) {
    return params.count(name) == 1 ? params.find(name)->second : "<missing or repeated>";
  };
  EXPECT_EQ(value("method"), "taobao.item.get");
  EXPECT_EQ(value("num_iid"), "123");
  EXPECT_EQ(value("format"), "xml");
  EXPECT_EQ(value("sign_method"), "md5");
  EXPECT_EQ(value("app_key"), "12345678");
  EXPECT_EQ(value("fields"), kItemFields);
  EXPECT_TRUE(value("fields").ends_with("wireless_desc ")) << "the trailing space must survive";
  EXPECT_EQ(params.count("session"), 0u);
  EXPECT_EQ(value("sign"), GatewaySignature(params));
}

TEST(FetchItemDetailTest, HostileItemNumberStaysOneParameterAndTheSignatureStillHolds) {
  RecordingServer server;
  // If this were pasted in raw, the gateway would see a second v and a second num_iid.
  FetchItemDetail("1&v=3&num_iid=9", "12345678", kSecret, server.host(), server.host(),
                  SystemClock());
  const std::vector<SeenRequest> seen = server.seen();
  ASSERT_EQ(seen.size(), 1u);
  const auto& params = seen[0].params;
  ASSERT_EQ(params.count("num_iid"), 1u);
  EXPECT_EQ(params.find("num_iid")->second, "1&v=3&num_iid=9");
  ASSERT_EQ(params.count("v"), 1u);
  EXPECT_EQ(params.find("v")->second, "2.0");
  // Holds because the signature is made over the raw value, which is also what the server gets
  // after decoding.
  EXPECT_EQ(params.find("sign")->second, GatewaySignature(params));
}

TEST(FetchItemDetailTest, FailuresGiveEmptyBytesAndSayWhyWithoutTheSecret) {
  RecordingServer server;
  std::string closed_host;
  {
    // At the end of this block the server is gone and its port has no listener, so connecting
    // there is refused.
    RecordingServer gone;
    closed_host = gone.host();
  }
  // Cancelled before any call starts, so those cases must end without sending a request.
  CancelToken cancelled;
  cancelled.Cancel();
  struct Case {
    const char* name;
    std::string app_key;
    std::string app_secret;
    std::string host;
    const CancelToken* cancel;
    std::string error;
  } cases[] = {
      {"no secret", "12345678", "", server.host(), nullptr, kIncompleteCredentialText},
      {"no key", "", kSecret, server.host(), nullptr, kIncompleteCredentialText},
      {"cancelled gateway call", "12345678", kSecret, server.host(), &cancelled, "已取消"},
      {"cancelled proxy call", "12345699", kSecret, server.host(), &cancelled, "已取消"},
      {"gateway gone", "12345678", kSecret, closed_host, nullptr, "连接被拒绝"},
      {"proxy gone", "12345699", kSecret, closed_host, nullptr, "连接被拒绝"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TransferResult result = FetchItemDetailResult("123", c.app_key, c.app_secret, c.host,
                                                        c.host, SystemClock(), c.cancel);
    EXPECT_EQ(result.body, "");
    // The whole error text is compared, so a message that also contained the secret would fail.
    EXPECT_EQ(result.error, c.error);
    // The plain variant drops the reason: a caller sees empty bytes for each of these failures.
    EXPECT_EQ(
        FetchItemDetail("123", c.app_key, c.app_secret, c.host, c.host, SystemClock(), c.cancel),
        "");
  }
  EXPECT_TRUE(server.seen().empty()) << "neither an unsigned nor a cancelled call is sent";
}

}  // namespace
}  // namespace corvane
