// TimedRequest over HTTPS: certificates are verified. Linux only (tests/net/CMakeLists.txt).

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "net/local_server.h"
#include "net/timed_request.h"

namespace corvane {
namespace {

TEST(TimedRequestHttpsTest, AServerWithAnUntrustedCertificateIsRefused) {
  std::unique_ptr<LocalServer> server = LocalServer::WithSelfSignedCertificate();
  server->server().Get("/", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("secret", "text/plain");
  });
  ASSERT_TRUE(server->Start());
  // The server itself works: a client that skips verification gets the page.
  httplib::SSLClient client("127.0.0.1", server->port());
  client.enable_server_certificate_verification(false);
  const httplib::Result unverified = client.Get("/");
  ASSERT_TRUE(unverified);
  EXPECT_EQ(unverified->body, "secret");

  EXPECT_EQ(TimedRequest(server->Url("/")), "");
}

}  // namespace
}  // namespace corvane
