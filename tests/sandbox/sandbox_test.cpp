#include "sandbox/sandbox.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "base/encoding.h"
#include "sandbox/picture_maker.h"
#include "sandbox/tls_server.h"
#include "support/test_support.h"
#include "text/md5_text.h"
#include "text/xml_path.h"

namespace corvane::sandbox {
namespace {

using testing_support::Eventually;

constexpr char kItem[] = "561234567";

std::unique_ptr<Sandbox> StartSandbox(SandboxOptions options = {}) {
  // Whatever the options say, the system picks the port, so several servers can run side by side;
  // tests read the real one from port().
  options.port = 0;
  auto sandbox = std::make_unique<Sandbox>(std::move(options));
  std::string error;
  EXPECT_TRUE(sandbox->Start(&error)) << error;
  return sandbox;
}

httplib::Headers HostHeader(const Sandbox& sandbox, std::string_view host) {
  return {{"Host", std::string(host) + ":" + std::to_string(sandbox.port())}};
}

// Connects by address, so the localhost names of the services need no lookup. The limit applies to
// reading, which is what the stall and latency tests run into.
httplib::Client ClientOf(const Sandbox& sandbox, int timeout_ms = 5000) {
  httplib::Client client("127.0.0.1", sandbox.port());
  client.set_read_timeout(std::chrono::milliseconds(timeout_ms));
  return client;
}

httplib::Result Get(const Sandbox& sandbox, std::string_view host, const std::string& target,
                    int timeout_ms = 5000) {
  return ClientOf(sandbox, timeout_ms).Get(target.c_str(), HostHeader(sandbox, host));
}

std::string ProxyBody(const Sandbox& sandbox, const std::string& num_iid) {
  // Index 2 is a credential the proxy accepts; with a gateway credential's secret the digest would
  // be refused.
  return "_id=" + num_iid + "&m=" + Md5Text(num_iid + sandbox.Credentials()[2].app_secret);
}

httplib::Result PostProxy(const Sandbox& sandbox, const std::string& body) {
  return ClientOf(sandbox).Post("/item_get", HostHeader(sandbox, kProxyHost), body,
                                "application/x-www-form-urlencoded");
}

TEST(SandboxTest, HostHeaderChoosesTheServiceAndUnknownHostsOrPathsGet404) {
  const auto sandbox = StartSandbox();
  // The gateway answers 200 even for a request it rejects, as its errors travel inside the XML;
  // the 404 cases here are unknown paths, hosts and pictures.
  const struct {
    std::string_view host;
    const char* target;
    int status;
    const char* content_type;
  } kCases[] = {
      {kGatewayHost, "/router/rest?app_key=1", 200, "text/xml;charset=UTF-8"},
      {kGatewayHost, "/other", 404, "text/plain"},
      {kCredentialHost, "/logo321.php?un=abc", 200, "text/html"},
      {kPictureHost, "/bao/uploaded/i1/1/Ta.jpg", 200, "image/jpeg"},
      {kTaobaoPictureHost, "/imgextra/i1/1/Tb.png", 200, "image/png"},
      {kPictureHost, "/imgextra/i1/1/Tb.txt", 404, "text/plain"},
      {kPictureHost, "/missing/imgextra/i1/1/Tb.gif", 404, "text/plain"},
      {kHelpHost, "/help.html", 200, "text/html; charset=utf-8"},
      {"shop.localhost", "/", 404, "text/plain"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.host) + c.target);
    const httplib::Result result = Get(*sandbox, c.host, c.target);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, c.status);
    EXPECT_EQ(result->get_header_value("Content-Type"), c.content_type);
  }
  // Requests answered with 404 count as well: the picture host's 3 are one picture and two 404s.
  // An unknown host is counted under the empty name.
  EXPECT_EQ(sandbox->ServedCount(kGatewayHost), 2);
  EXPECT_EQ(sandbox->ServedCount(kPictureHost), 3);
  EXPECT_EQ(sandbox->ServedCount(kTaobaoPictureHost), 1);
  EXPECT_EQ(sandbox->ServedCount(kCredentialHost), 1);
  EXPECT_EQ(sandbox->ServedCount(""), 1);
}

TEST(SandboxTest, ProxyPostAnswersTheItemWithPicturesOnTheSandboxPort) {
  const auto sandbox = StartSandbox();
  const httplib::Result result = PostProxy(*sandbox, ProxyBody(*sandbox, kItem));
  ASSERT_TRUE(result);
  XmlPath xml;
  ASSERT_TRUE(xml.Load(result->body));
  EXPECT_EQ(xml.GetValue("item_get_response/item/title"), sandbox->Item(kItem).title);
  const std::string picture_url = xml.GetValue("item_get_response/item/item_imgs/@1/url");
  const std::string prefix = ":" + std::to_string(sandbox->port()) + "/";
  ASSERT_NE(picture_url.find(prefix), std::string::npos) << picture_url;
  // 7 is the length of the scheme with its slashes. For host img.localhost and port 1234, prefix
  // is found at 20, the host is the 13 characters from 7, and the target starts at 20 + 6 - 1 =
  // 25, which keeps the leading slash.
  const std::string host = picture_url.substr(7, picture_url.find(prefix) - 7);
  const httplib::Result picture =
      Get(*sandbox, host, picture_url.substr(picture_url.find(prefix) + prefix.size() - 1));
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->status, 200);
}

TEST(SandboxTest, CredentialServiceAnswersForTheAskedInstallation) {
  SandboxOptions options;
  options.credential_count = 4;
  const auto sandbox = StartSandbox(options);
  const httplib::Result a = Get(*sandbox, kCredentialHost, "/logo321.php?un=abc");
  const httplib::Result b = Get(*sandbox, kCredentialHost, "/logo321.php?un=xyz");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(std::count(a->body.begin(), a->body.end(), ','), 4);
  EXPECT_NE(a->body, b->body);
  // The expected body is computed here from the same seed, count and key. The parsed key can be
  // dereferenced because Start has already accepted it.
  EXPECT_EQ(a->body, CredentialService(options.seed, 4, CredentialAnswer::kGood,
                                       *ParseCredentialKey(options.credential_key))
                         .Answer("abc"));
}

// One kind of fault: configure sets its share to 1 so that it strikes without chance, and check
// makes exactly one request, because the counter must end at 1.
struct FaultCase {
  const char* name;
  std::function<void(FaultOptions&)> configure;
  Fault fault;
  std::function<void(const Sandbox&)> check;
};

TEST(SandboxTest, EveryFaultIsObservableFromAClient) {
  const FaultCase kCases[] = {
      {"reset", [](FaultOptions& f) { f.reset_share = 1; }, Fault::kReset,
       [](const Sandbox& s) {
         // Turns true as soon as a status line and headers arrive, which tells a bare close from a
         // response that breaks off later.
         bool status_line_seen = false;
         httplib::Client client = ClientOf(s);
         const httplib::Result r = client.Get(
             "/a/b.jpg", HostHeader(s, kPictureHost),
             [&](const httplib::Response&) { return status_line_seen = true; },
             [](const char*, size_t) { return true; });
         EXPECT_FALSE(r);
         EXPECT_FALSE(status_line_seen) << "the connection must close before any answer";
       }},
      {"stall", [](FaultOptions& f) { f.stall_share = 1, f.stall_seconds = 30; }, Fault::kStall,
       [](const Sandbox& s) {
         // The client gives up after 300 ms, far less than the 30 s stall, and that must show as a
         // read error, not as a failed connection.
         const httplib::Result r = Get(s, kGatewayHost, "/router/rest", 300);
         ASSERT_FALSE(r);
         EXPECT_EQ(r.error(), httplib::Error::Read);
       }},
      {"error 500", [](FaultOptions& f) { f.error500_share = 1; }, Fault::kError500,
       [](const Sandbox& s) {
         const httplib::Result r = PostProxy(s, ProxyBody(s, kItem));
         ASSERT_TRUE(r);
         EXPECT_EQ(r->status, 500);
       }},
      {"truncate", [](FaultOptions& f) { f.truncate_share = 1; }, Fault::kTruncate,
       [](const Sandbox& s) {
         size_t announced = 0;
         std::string received;
         httplib::Client client = ClientOf(s);
         const httplib::Result r = client.Get(
             "/a/b.png", HostHeader(s, kPictureHost),
             [&](const httplib::Response& response) {
               // The handler runs before the body arrives, so the announced length is known
               // however the transfer ends. It is the picture's full size, and the shortfall is
               // what makes the client report failure.
               announced = std::stoul(response.get_header_value("Content-Length"));
               EXPECT_EQ(response.get_header_value_count("Content-Type"), 1u);
               return true;
             },
             [&](const char* data, size_t length) {
               received.append(data, length);
               return true;
             });
         EXPECT_FALSE(r);
         EXPECT_EQ(announced, MakePicture(s.options().seed, "/a/b.png")->bytes.size());
         EXPECT_GT(received.size(), 0u);
         EXPECT_LT(received.size(), announced);
       }},
      {"malformed", [](FaultOptions& f) { f.malformed_share = 1; }, Fault::kMalformed,
       [](const Sandbox& s) {
         const httplib::Result r = PostProxy(s, ProxyBody(s, kItem));
         ASSERT_TRUE(r);
         // The status gives no hint of this fault; only loading the body as XML shows it.
         EXPECT_EQ(r->status, 200);
         XmlPath xml;
         EXPECT_FALSE(xml.Load(r->body)) << r->body.substr(r->body.size() - 100);
       }},
  };
  for (const FaultCase& c : kCases) {
    SCOPED_TRACE(c.name);
    SandboxOptions options;
    c.configure(options.faults);
    // A new server for each case starts its counters at zero and has one kind of fault switched
    // on.
    const auto sandbox = StartSandbox(options);
    c.check(*sandbox);
    // A client that gives up early (the stall) may be gone before the server has read its
    // request, so the count is awaited (a guard against a hang, not a measure of speed).
    EXPECT_TRUE(
        Eventually([&] { return sandbox->FaultCount(c.fault) == 1; }, std::chrono::seconds(10)));
    EXPECT_EQ(sandbox->FaultCount(c.fault), 1);
  }
}

TEST(SandboxTest, LatencyBeyondTheClientsLimitTimesTheClientOut) {
  SandboxOptions options;
  // 20 s against a client limit of 200 ms; the help page has to arrive within 2 s, which a delayed
  // one could not.
  options.faults.latency_ms = 20000;
  const auto sandbox = StartSandbox(options);
  EXPECT_FALSE(Get(*sandbox, kPictureHost, "/a/b.gif", 200));
  // Help pages get no latency.
  EXPECT_TRUE(Get(*sandbox, kHelpHost, "/news.html", 2000));
}

TEST(SandboxTest, MalformedFaultLeavesPicturesIntact) {
  SandboxOptions options;
  options.faults.malformed_share = 1;
  const auto sandbox = StartSandbox(options);
  const httplib::Result r = Get(*sandbox, kPictureHost, "/a/b.gif");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, MakePicture(options.seed, "/a/b.gif")->bytes);
  // The count stays at 0: being passed over for a picture is not recorded as a fault.
  EXPECT_EQ(sandbox->FaultCount(Fault::kMalformed), 0);
}

TEST(SandboxTest, CredentialServiceCanBeSparedFromFaults) {
  for (bool spare : {false, true}) {
    SCOPED_TRACE(spare);
    SandboxOptions options;
    options.faults.error500_share = 1;
    options.faults.spare_credentials = spare;
    const auto sandbox = StartSandbox(options);
    const httplib::Result credentials = Get(*sandbox, kCredentialHost, "/logo321.php?un=a");
    const httplib::Result gateway = Get(*sandbox, kGatewayHost, "/router/rest");
    ASSERT_TRUE(credentials && gateway);
    EXPECT_EQ(credentials->status, spare ? 200 : 500);
    EXPECT_EQ(gateway->status, 500);
  }
}

TEST(SandboxTest, ShareDecidesAboutThatPartOfTheRequests) {
  SandboxOptions options;
  options.faults.error500_share = 0.3;
  const auto sandbox = StartSandbox(options);
  httplib::Client client = ClientOf(*sandbox);
  client.set_keep_alive(true);
  int errors = 0;
  for (int i = 0; i < 200; ++i) {
    // Without a fault this path gives 404, so a 500 can only be an injected one.
    const httplib::Result r = client.Get("/x.txt", HostHeader(*sandbox, kPictureHost));
    ASSERT_TRUE(r);
    errors += r->status == 500;
  }
  EXPECT_EQ(sandbox->FaultCount(Fault::kError500), errors);
  // 200 requests at 0.3 give 60 errors on average with a standard deviation of about 6.5, so both
  // limits lie more than four deviations away.
  EXPECT_GT(errors, 30);
  EXPECT_LT(errors, 90);
}

TEST(SandboxTest, StopEndsAStalledAnswerAtOnce) {
  SandboxOptions options;
  options.faults.stall_share = 1;
  options.faults.stall_seconds = 600;
  const auto sandbox = StartSandbox(options);
  int status = 0;  // 0: no answer
  std::thread request([&] {
    // The client waits as long as the stall, 600 s, so it does not give up early and hide a Stop
    // that fails to end the answer.
    const httplib::Result result = Get(*sandbox, kGatewayHost, "/router/rest", 600000);
    if (result) status = result->status;
  });
  // Stop must meet a stall already under way; stopping sooner could close the server before the
  // request arrives.
  while (sandbox->FaultCount(Fault::kStall) == 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  sandbox->Stop();
  request.join();  // would wait the whole stall if Stop did not end it
  EXPECT_TRUE(status == 0 || status == 503) << status;
}

TEST(SandboxTest, StartFailsForABadKeyOrABusyPort) {
  SandboxOptions bad_key;
  bad_key.port = 0;
  bad_key.credential_key = "1234";
  std::string error;
  EXPECT_FALSE(Sandbox(bad_key).Start(&error));
  EXPECT_NE(error.find("credential_key"), std::string::npos);

  const auto first = StartSandbox();
  SandboxOptions same_port;
  // The first server still holds this port. Its help page is fetched at the end to show that the
  // failed start did not disturb it.
  same_port.port = first->port();
  Sandbox second(same_port);
  EXPECT_FALSE(second.Start(&error));
  EXPECT_NE(error.find(std::to_string(first->port())), std::string::npos);
  EXPECT_TRUE(Get(*first, kHelpHost, "/help.html"));
}

}  // namespace
}  // namespace corvane::sandbox

namespace corvane::sandbox {
namespace {

TEST(SandboxTest, ItemPagesCarryTheTitleAndNumberInGbk) {
  const auto sandbox = StartSandbox();
  const GeneratedItem item = sandbox->Item(kItem);
  for (std::string_view host : {kItemHost, kMallHost}) {
    SCOPED_TRACE(std::string(host));
    const auto page = Get(*sandbox, host, std::string("/item.htm?id=") + kItem);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    const std::string text = GbkToUtf8(page->body);
    // The two texts differ only if the page holds non-ASCII characters, as ASCII is the same in
    // both encodings.
    EXPECT_NE(page->body, text) << "the page is GBK, not UTF-8";
    EXPECT_NE(text.find("<title>" + item.title), std::string::npos);
    // Each host writes the number in its own form. 561234567 does not end in 3, so the marketplace
    // page puts it in double quotes.
    EXPECT_NE(text.find(host == kMallHost ? "item_id\" value=\"" + item.num_iid + "\"/>"
                                          : "itemId:\"" + item.num_iid + "\","),
              std::string::npos);
  }
  // Older marketplace pages (numbers ending in 3) quote the number singly and space the title tag.
  const auto older = Get(*sandbox, kItemHost, "/item.htm?id=561234563");
  ASSERT_TRUE(older);
  const std::string older_text = GbkToUtf8(older->body);
  EXPECT_NE(older_text.find("<title >" + sandbox->Item("561234563").title), std::string::npos);
  EXPECT_NE(older_text.find("itemId:'561234563',"), std::string::npos);
  const auto missing = Get(*sandbox, kItemHost, "/item.htm?id=561234404");
  ASSERT_TRUE(missing);
  // The ending 404 marks the number as missing, the same rule the item API follows.
  EXPECT_EQ(missing->status, 404);
}

}  // namespace
}  // namespace corvane::sandbox

namespace corvane::sandbox {
namespace {

// An item number of the trait: its last two digits.
std::string TraitNumber(HostileTrait trait) {
  const int digits = static_cast<int>(trait);
  return std::string("56123450") + std::to_string(digits / 10) + std::to_string(digits % 10);
}

// GET of a picture address "http://HOST:PORT/PATH" (or "//HOST:PORT/PATH") on the sandbox.
httplib::Result GetPicture(const Sandbox& sandbox, const std::string& url) {
  const size_t host_at = url.find("//") + 2;
  const size_t colon = url.find(':', host_at);
  const size_t path_at = url.find('/', host_at);
  return Get(sandbox, url.substr(host_at, colon - host_at), url.substr(path_at));
}

// The body of the picture address, which must answer the status with a Content-Type that
// begins with type.
std::string FetchPicture(const Sandbox& sandbox, const std::string& url, int status,
                         std::string_view type) {
  SCOPED_TRACE(url);
  const httplib::Result r = GetPicture(sandbox, url);
  EXPECT_TRUE(r);
  if (!r) return {};
  EXPECT_EQ(r->status, status);
  EXPECT_TRUE(r->get_header_value("Content-Type").starts_with(type))
      << r->get_header_value("Content-Type");
  return r->body;
}

void ExpectHolds(std::string_view field, const std::string& text,
                 std::initializer_list<std::string_view> characters) {
  for (std::string_view c : characters) {
    EXPECT_NE(text.find(c), std::string::npos) << field << " lacks " << c << ": " << text;
  }
}

const std::string kItemPath = "item_get_response/item/";

// What a client received for a trait's number from the proxy.
struct TraitAnswer {
  const Sandbox& sandbox;
  const GeneratedItem& item;  // as the sandbox holds it
  const httplib::Response& response;
  const XmlPath& xml;  // the loaded answer where the case says it is XML
};

struct TraitCase {
  HostileTrait trait;
  bool xml;  // the answer is an XML document (UTF-8 or GBK, as the item is)
  std::function<void(const TraitAnswer&)> check;
};

TEST(SandboxTest, HostileItemsAnswerTheirTraitToAClient) {
  SandboxOptions options;
  options.hostile_items = true;
  if (HasTlsServer()) {
    options.tls_cert_file = std::string(CORVANE_TEST_TLS_DIR) + "/server.pem";
    options.tls_key_file = std::string(CORVANE_TEST_TLS_DIR) + "/server.key";
  }
  const auto sandbox = StartSandbox(options);
  EXPECT_EQ(sandbox->tls_port() != 0, HasTlsServer());
  const std::string reg = "\u00AE", nbsp = "\u00A0", yen = "\u00A5", emoji = "\U0001F600";
  const TraitCase kCases[] = {
      {HostileTrait::kNonGbkTexts, true,
       [&](const TraitAnswer& a) {
         EXPECT_EQ(a.response.get_header_value("Content-Type"), "text/xml;charset=UTF-8");
         ExpectHolds("title", a.xml.GetValue(kItemPath + "title"),
                     {"\u00AE", "\u2122", "\u2022", "\u00BD", "\U0001F600",
                      "\U0001F468\u200D\U0001F469\u200D\U0001F467", "\U00020BB7", "\u200D",
                      "\uFEFF", "\u00A0", "\u00A5", "纯棉"});
         ExpectHolds("desc", a.xml.GetValue(kItemPath + "desc"),
                     {"&gt;全棉" + reg, nbsp, emoji, yen, "\u00BD", "\uFEFF"});
         ExpectHolds("wireless_desc", a.xml.GetValue(kItemPath + "wireless_desc"),
                     {"&lt;txt&gt;", emoji, yen, nbsp, reg});
         ExpectHolds("props", a.xml.GetValue(kItemPath + "props"), {reg, nbsp});
         ExpectHolds("property_alias", a.xml.GetValue(kItemPath + "property_alias"), {reg, emoji});
         ASSERT_GE(a.xml.ChildCount(kItemPath + "skus"), 2);
         ExpectHolds("properties_name", a.xml.GetValue(kItemPath + "skus/@2/properties_name"),
                     {reg, emoji});
         ExpectHolds("input_str", a.xml.GetValue(kItemPath + "input_str"), {reg, nbsp, yen});
         ExpectHolds("features", a.xml.GetValue(kItemPath + "features"), {reg, nbsp});
       }},
      {HostileTrait::kSchemePictures, true,
       [](const TraitAnswer& a) {
         const std::string secure =
             std::to_string(a.sandbox.tls_port() != 0 ? a.sandbox.tls_port() : a.sandbox.port());
         const std::string plain = std::to_string(a.sandbox.port());
         const std::string folder = "/imgextra/i1/" + a.item.num_iid + "/";
         const std::string relative = "//img.localhost:" + plain + folder + "Trelative.jpg";
         ExpectHolds("desc", a.xml.GetValue(kItemPath + "desc"),
                     {"src=&quot;https://img.localhost:" + secure + folder + "Thttps.jpg&quot;",
                      "src=&quot;" + relative + "&quot;", "src=&quot;http://"});
         ExpectHolds(
             "wireless_desc", a.xml.GetValue(kItemPath + "wireless_desc"),
             {"&lt;img&gt;https://img.localhost:" + secure + folder + "Thttps_wap.jpg&lt;/img&gt;",
              "&lt;img&gt;//img.localhost:" + plain + folder + "Trelative_wap.jpg&lt;/img&gt;"});
         FetchPicture(a.sandbox, relative, 200, "image/jpeg");
       }},
      {HostileTrait::kSharedPrefixPictures, true,
       [](const TraitAnswer& a) {
         const std::string desc = a.xml.GetValue(kItemPath + "desc");
         const std::string shorter = "http://img.localhost:" + std::to_string(a.sandbox.port()) +
                                     "/imgextra/i1/" + a.item.num_iid + "/pa.jpg";
         const std::string longer = shorter + "_430x430q90.jpg";
         const size_t shorter_at = desc.find(shorter + "&quot;");
         ASSERT_NE(shorter_at, std::string::npos) << desc;
         EXPECT_LT(desc.find(longer), shorter_at);
         EXPECT_GT(desc.rfind(longer), shorter_at);
         EXPECT_NE(FetchPicture(a.sandbox, shorter, 200, "image/jpeg"),
                   FetchPicture(a.sandbox, longer, 200, "image/jpeg"));
       }},
      {HostileTrait::kMissingPictures, true,
       [](const TraitAnswer& a) {
         const int mains = a.xml.ChildCount(kItemPath + "item_imgs");
         ASSERT_GE(mains, 2);
         const std::string base =
             "http://img.localhost:" + std::to_string(a.sandbox.port()) + "/missing/";
         const std::string main = base + "bao/uploaded/i1/" + a.item.num_iid + "/Tmissing.jpg";
         const std::string desc = base + "imgextra/i1/" + a.item.num_iid + "/Tmissing.jpg";
         EXPECT_EQ(a.xml.GetValue(kItemPath + "item_imgs/@" + std::to_string(mains) + "/url"),
                   main);
         ExpectHolds("desc", a.xml.GetValue(kItemPath + "desc"), {desc});
         FetchPicture(a.sandbox, main, 404, "text/plain");
         FetchPicture(a.sandbox, desc, 404, "text/plain");
         FetchPicture(a.sandbox, a.xml.GetValue(kItemPath + "item_imgs/@1/url"), 200, "image/");
       }},
      {HostileTrait::kHtmlPictures, true,
       [](const TraitAnswer& a) {
         const int mains = a.xml.ChildCount(kItemPath + "item_imgs");
         const int props = a.xml.ChildCount(kItemPath + "prop_imgs");
         ASSERT_GE(mains, 2);
         ASSERT_GE(props, 1);
         const std::string base =
             "http://img.localhost:" + std::to_string(a.sandbox.port()) + "/html/";
         const std::string main = base + "bao/uploaded/i1/" + a.item.num_iid + "/Tmain.jpg";
         const std::string prop = base + "bao/uploaded/i1/" + a.item.num_iid + "/Tprop.jpg";
         const std::string desc = base + "imgextra/i1/" + a.item.num_iid + "/Tdesc.jpg";
         EXPECT_EQ(a.xml.GetValue(kItemPath + "item_imgs/@" + std::to_string(mains) + "/url"),
                   main);
         EXPECT_EQ(a.xml.GetValue(kItemPath + "prop_imgs/@" + std::to_string(props) + "/url"),
                   prop);
         ExpectHolds("desc", a.xml.GetValue(kItemPath + "desc"), {desc});
         for (const std::string* url : {&main, &prop, &desc}) {
           const std::string page = FetchPicture(a.sandbox, *url, 200, "text/html");
           EXPECT_TRUE(page.starts_with("<!DOCTYPE html><html>")) << page;
           EXPECT_TRUE(page.ends_with("</html>"));
         }
         FetchPicture(a.sandbox, a.xml.GetValue(kItemPath + "item_imgs/@1/url"), 200, "image/");
       }},
      {HostileTrait::kErrorAnswer, true,
       [](const TraitAnswer& a) {
         EXPECT_EQ(a.xml.GetValue("error_response/code"), "15");
         EXPECT_FALSE(a.xml.GetValue("error_response/msg").empty());
         EXPECT_FALSE(a.xml.GetValue("error_response/sub_code").empty());
         EXPECT_EQ(a.xml.GetValue("error_response/sub_msg"), "该商品不存在或已被删除");
       }},
      {HostileTrait::kEmptyAnswer, false,
       [](const TraitAnswer& a) { EXPECT_EQ(a.response.body, ""); }},
      {HostileTrait::kCutAnswer, false,
       [](const TraitAnswer& a) {
         const std::string whole = RenderItemAnswer(a.item);
         EXPECT_EQ(a.response.body, whole.substr(0, whole.size() / 2));
         EXPECT_FALSE(a.response.body.ends_with("</item_get_response>"));
       }},
      {HostileTrait::kSingleQuotedDeclaration, false,
       [](const TraitAnswer& a) {
         const std::string declaration = "<?xml version='1.0' encoding='utf-8'?>";
         const std::string utf8 = RenderItemAnswer(a.item);
         ASSERT_TRUE(utf8.starts_with("<?xml version=\"1.0\" encoding=\"utf-8\" ?>"));
         EXPECT_EQ(a.response.body, declaration + utf8.substr(utf8.find("?>") + 2));
         EXPECT_TRUE(IsValidUtf8(a.response.body));
         EXPECT_NE(a.response.body.find("<title>" + a.item.title + "</title>"), std::string::npos);
       }},
      {HostileTrait::kHtmlAnswer, false,
       [](const TraitAnswer& a) {
         EXPECT_EQ(a.response.get_header_value("Content-Type"), "text/html;charset=UTF-8");
         EXPECT_TRUE(a.response.body.starts_with("<!DOCTYPE html>"));
         EXPECT_NE(a.response.body.find("访问受限"), std::string::npos);
       }},
      {HostileTrait::kNoTitle, true,
       [](const TraitAnswer& a) {
         EXPECT_EQ(a.xml.GetValue(kItemPath + "num_iid"), a.item.num_iid);
         EXPECT_EQ(a.response.body.find("<title>"), std::string::npos);
       }},
      {HostileTrait::kNoSkus, true,
       [](const TraitAnswer& a) {
         EXPECT_EQ(a.xml.ChildCount(kItemPath + "skus"), 0);
         EXPECT_EQ(a.xml.GetValue(kItemPath + "num"), "37");
       }},
      {HostileTrait::kSkuQuantities, true,
       [](const TraitAnswer& a) {
         const int skus = a.xml.ChildCount(kItemPath + "skus");
         EXPECT_GE(skus, 2);
         const std::string num = a.xml.GetValue(kItemPath + "num");
         for (int k = 1; k <= skus; ++k) {
           const std::string quantity =
               a.xml.GetValue(kItemPath + "skus/@" + std::to_string(k) + "/quantity");
           EXPECT_FALSE(quantity.empty());
           EXPECT_NE(quantity, num);
         }
       }},
  };
  for (const TraitCase& c : kCases) {
    const std::string number = TraitNumber(c.trait);
    SCOPED_TRACE(number);
    ASSERT_EQ(HostileTraitOf(number), c.trait);
    const httplib::Result answer = PostProxy(*sandbox, ProxyBody(*sandbox, number));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->get_header_value("Content-Length"), std::to_string(answer->body.size()));
    XmlPath xml;
    if (c.xml) {
      ASSERT_TRUE(xml.Load(answer->body)) << answer->body.substr(0, 200);
      EXPECT_TRUE(answer->get_header_value("Content-Type").starts_with("text/xml;charset="));
    }
    c.check({*sandbox, sandbox->Item(number), *answer, xml});
  }
}

// Without the option the traits' numbers answer as any item does, and so does a number without
// a trait with it; a path under "/html/" is an ordinary picture.
TEST(SandboxTest, ItemsWithoutATraitAnswerAsWithoutHostileItems) {
  for (const bool hostile : {false, true}) {
    SCOPED_TRACE(hostile);
    SandboxOptions options;
    options.hostile_items = hostile;
    const auto sandbox = StartSandbox(options);
    std::vector<std::string> numbers = {"561234500", "561234514", "561234599"};
    if (!hostile) {
      for (int t = 1; t <= 13; ++t) numbers.push_back(TraitNumber(static_cast<HostileTrait>(t)));
    }
    for (const std::string& number : numbers) {
      SCOPED_TRACE(number);
      const httplib::Result answer = PostProxy(*sandbox, ProxyBody(*sandbox, number));
      ASSERT_TRUE(answer);
      EXPECT_EQ(answer->body,
                RenderItemAnswer(GenerateItem(options.seed, number, sandbox->port())));
    }
    const std::string path = "/html/bao/uploaded/i1/561234505/Tmain.jpg";
    const httplib::Result picture = Get(*sandbox, kPictureHost, path);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->get_header_value("Content-Type"), hostile ? "text/html" : "image/jpeg");
    if (!hostile) {
      EXPECT_EQ(picture->body, MakePicture(options.seed, path)->bytes);
    }
  }
}

}  // namespace
}  // namespace corvane::sandbox
