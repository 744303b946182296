// Corvane's API client against the simulated marketplace: credentials come from its credential
// service, item answers from its gateway and proxy, and every fault it injects ends as a failed
// download rather than as half an answer.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "api/credentials.h"
#include "api/item_detail.h"
#include "base/ini_file.h"
#include "net/timed_request.h"
#include "sandbox/sandbox.h"
#include "sandbox/sandbox_flags.h"
#include "settings/service_config.h"
#include "support/test_support.h"
#include "text/xml_path.h"

namespace corvane {
namespace {

using sandbox::Sandbox;
using sandbox::SandboxOptions;

// The fixed seed makes sandboxes built from these options hand out the same credentials, which the
// test of error answers relies on when it starts two of them.
SandboxOptions OnFreePort() {
  SandboxOptions options;
  options.port = 0;
  options.seed = 7;
  return options;
}

// Runs a sandbox for as long as the object lives: the constructor starts it and the destructor
// stops it, so a test that leaves early through ASSERT still stops its server.
class SandboxFixture {
 public:
  explicit SandboxFixture(SandboxOptions options) : sandbox_(std::move(options)) {
    std::string error;
    started_ = sandbox_.Start(&error);
    // EXPECT is used because gtest's ASSERT macros return from the function and cannot be used in
    // a constructor. After a failed start the test body still runs.
    EXPECT_TRUE(started_) << error;
  }
  ~SandboxFixture() { sandbox_.Stop(); }

  Sandbox& sandbox() { return sandbox_; }
  std::string Host(const char* name) const {
    return std::string(name) + ".localhost:" + std::to_string(sandbox_.port());
  }
  std::string CredentialBase() const { return "http://" + Host("cred"); }
  // Passes both hosts on each call and leaves the choice between them to FetchItemDetail, which
  // makes it from the credential it is given.
  std::string Fetch(const std::string& item, const CredentialPair& pair) {
    return FetchItemDetail(item, pair.appKey, pair.appSecret, Host("gw"), Host("proxy"),
                           SystemClock());
  }

 private:
  Sandbox sandbox_;
  bool started_ = false;
};

const std::string kInstallId = "00112233445566778899aabbccddeeff";

TEST(ItemDetailSandboxTest, CredentialListMatchesTheServiceInItsOrder) {
  SandboxFixture f(OnFreePort());
  // The key comes from a default ServiceConfig and the sandbox's options set no other, so this
  // also requires the two defaults to agree.
  const CredentialList list =
      LoadCredentials(f.CredentialBase(), kInstallId, ServiceConfig().credential_key);
  const auto& expected = f.sandbox().Credentials();
  // Has to stop the test on a mismatch, since the loop uses the same index for both lists.
  ASSERT_EQ(list.size(), expected.size());
  for (size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i].appKey, expected[i].app_key);
    EXPECT_EQ(list[i].appSecret, expected[i].app_secret);
    EXPECT_EQ(list[i].appKey.size(), 8u);
    EXPECT_EQ(list[i].appSecret.size(), 32u);
  }
}

TEST(ItemDetailSandboxTest, TamperedEntriesAndAWrongKeyYieldOnlyWhatAuthenticates) {
  SandboxOptions options = OnFreePort();
  options.credential_answer = sandbox::CredentialAnswer::kMixed;
  SandboxFixture f(options);
  const CredentialList mixed =
      LoadCredentials(f.CredentialBase(), kInstallId, ServiceConfig().credential_key);
  // Half of the entries, rounded up, must survive. Together with the next check, where the second
  // survivor is entry 2, this means that every other entry is dropped: five entries would leave
  // numbers 0, 2 and 4.
  ASSERT_EQ(mixed.size(), (f.sandbox().Credentials().size() + 1) / 2);
  EXPECT_EQ(mixed[1].appKey, f.sandbox().Credentials()[2].app_key);

  const std::string other_key(64, 'a');
  // The service still answers as before, but with a key that does not fit not one entry is
  // accepted, and the result is an empty list rather than unreadable pairs.
  EXPECT_TRUE(LoadCredentials(f.CredentialBase(), kInstallId, other_key).empty());
}

TEST(ItemDetailSandboxTest, GatewayAndProxyBothAcceptOurRequestsAndAnswerTheItem) {
  SandboxFixture f(OnFreePort());
  const CredentialList list =
      LoadCredentials(f.CredentialBase(), kInstallId, ServiceConfig().credential_key);
  ASSERT_FALSE(list.empty());
  // Set in the loop by the key's ending: "99" counts as the proxy, anything else as the gateway.
  // Both must turn true, otherwise the credentials would have covered only one route; the served
  // counts at the end confirm that each host really was asked.
  bool saw_proxy = false, saw_gateway = false;
  for (const CredentialPair& pair : list) {
    SCOPED_TRACE(pair.appKey);
    for (const std::string item : {"16754123456", "3912345678", "520000000011"}) {
      XmlPath xml;
      ASSERT_TRUE(xml.Load(f.Fetch(item, pair))) << item;
      // An error answer carries its message here, so an empty value shows that the item answer is
      // not an error.
      EXPECT_EQ(xml.GetValue("@1/msg"), "");
      EXPECT_EQ(xml.GetValue("item_get_response/item/title"), f.sandbox().Item(item).title);
      EXPECT_EQ(xml.ChildCount("item_get_response/item/skus"),
                static_cast<int>(f.sandbox().Item(item).skus.size()));
    }
    (pair.appKey.ends_with("99") ? saw_proxy : saw_gateway) = true;
  }
  EXPECT_TRUE(saw_proxy && saw_gateway);
  EXPECT_GT(f.sandbox().ServedCount("proxy.localhost"), 0);
  EXPECT_GT(f.sandbox().ServedCount("gw.localhost"), 0);
}

TEST(ItemDetailSandboxTest, ErrorAnswersCarryTheirMessage) {
  SandboxOptions options = OnFreePort();
  // Started only to learn the first credential's key, which has to be in limited_keys before the
  // second sandbox is built. The second uses the same seed and therefore has the same key at the
  // same position.
  SandboxFixture probe(options);
  const std::string limited = probe.sandbox().Credentials()[0].app_key;
  options.limited_keys = {limited};
  SandboxFixture f(options);
  const auto& creds = f.sandbox().Credentials();
  const CredentialPair limited_pair{creds[0].app_key, creds[0].app_secret};
  const CredentialPair good_pair{creds[1].app_key, creds[1].app_secret};
  // A known key with a secret that is not its own but has the usual 32 characters, so it is the
  // signature that fails and not the secret's length.
  const CredentialPair wrong_secret{creds[1].app_key, std::string(32, '0')};

  struct Case {
    const char* name;
    std::string item;
    CredentialPair pair;
    std::string msg;
  };
  const Case cases[] = {
      {"limited key", "16754123456", limited_pair, "App Call Limited"},
      {"wrong secret", "16754123456", wrong_secret, "Invalid signature"},
      {"missing item", "16754123404", good_pair, "Remote service error"},
      // Percent-encoding keeps a hostile item number one parameter with a valid signature: the
      // gateway, which checks the signature and the version first, rejects the number itself.
      {"hostile item number", "1&v=3", good_pair, "Invalid arguments:num_iid"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    XmlPath xml;
    // An error answer is still a document that loads. The caller has to tell it from an item by
    // its message and its missing title, which is what the two checks below look at.
    ASSERT_TRUE(xml.Load(f.Fetch(c.item, c.pair)));
    EXPECT_EQ(xml.GetValue("@1/msg"), c.msg);
    EXPECT_EQ(xml.GetValue("item_get_response/item/title"), "");
  }
}

TEST(ItemDetailSandboxTest, InjectedFaultsNeverReachTheCallerAsAnAnswer) {
  struct Case {
    const char* name;
    sandbox::FaultOptions faults;
  };
  sandbox::FaultOptions reset, error500, truncate, stall;
  reset.reset_share = 1;
  error500.error500_share = 1;
  truncate.truncate_share = 1;
  stall.stall_share = 1;
  // Far beyond the request's limit of one second, so the client must give up by itself long before
  // the sandbox would answer.
  stall.stall_seconds = 30;
  const Case cases[] = {{"reset", reset},
                        {"HTTP 500", error500},
                        {"truncated", truncate},
                        {"stall past the limit", stall}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SandboxOptions options = OnFreePort();
    options.faults = c.faults;
    options.faults.spare_credentials = true;
    SandboxFixture f(options);
    TimedRequestOptions request;
    request.time_limit_seconds = 1;
    request.max_body_bytes = kMaxPictureBytes;
    // Each fault must give empty text. For the truncated answer this means that the bytes which
    // did arrive are dropped and not returned as a shorter picture.
    EXPECT_EQ(TimedRequest("http://" + f.Host("img") + "/pic/1.jpg", request), "");
  }
}

TEST(ItemDetailSandboxTest, MalformedAnswersLoadAsEmptyDocuments) {
  SandboxOptions options = OnFreePort();
  options.faults.malformed_share = 1;
  options.faults.spare_credentials = true;
  SandboxFixture f(options);
  const auto& cred = f.sandbox().Credentials()[1];
  const std::string answer = f.Fetch("16754123456", {cred.app_key, cred.app_secret});
  // The damaged answer does reach the caller as text, unlike the faults in the test above, so it
  // is the XML loader that has to turn it away.
  ASSERT_FALSE(answer.empty());
  XmlPath xml;
  // The return value is not checked; the reads below show what a caller sees, a document without
  // root or title.
  xml.Load(answer);
  EXPECT_EQ(xml.GetValue("item_get_response/item/title"), "");
  EXPECT_EQ(xml.RootName(), "");
}

TEST(ItemDetailSandboxTest, PrintedServiceSectionReadsBackAsConfiguration) {
  const testing_support::ScratchFolder scratch("corvane-service");
  const std::filesystem::path file = scratch.path() / "service.ini";
  ASSERT_TRUE(IniFile(file).WriteString("SAVE", "type", "4"));
  // Append the section exactly as --print-config prints it.
  {
    std::ofstream out(file, std::ios::binary | std::ios::app);
    ASSERT_TRUE(out.is_open());
    out << sandbox::ServiceSection(48123, ServiceConfig().credential_key);
    ASSERT_TRUE(out.flush());
  }
  const IniFile ini(file);
  EXPECT_EQ(ini.ReadString("SERVICE", "gateway_host"), "gw.localhost:48123");
  EXPECT_EQ(ini.ReadString("service", "PROXY_HOST"), "proxy.localhost:48123");
  EXPECT_EQ(ini.ReadString("SERVICE", "credential_base"), "http://cred.localhost:48123");
  EXPECT_EQ(ini.ReadString("SERVICE", "credential_key"), ServiceConfig().credential_key);
  EXPECT_EQ(ini.ReadString("SAVE", "type"), "4");
}

}  // namespace
}  // namespace corvane
