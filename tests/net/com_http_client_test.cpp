/*
 * Runs ComHttpClient and ComHttpClientResult against local test servers and checks both what they
 * send and what they give back. The first fixture records raw requests, so its tests compare the
 * request line, the headers in their order and the body. The second serves stalls, slow data,
 * cookies and errors to show how the limits and failures end a request. ComHttpClient returns only
 * the body, which is empty after a failure, while ComHttpClientResult also says why. Both fixtures
 * start their server in SetUp, before a test asks for an address.
 */
#include "net/com_http_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "net/local_server.h"

namespace corvane {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;

// Expected on a GET as well, although it has no body: the client sends the same fixed set of
// headers for both methods.
constexpr char kForm[] = "Content-Type: application/x-www-form-urlencoded";

class ComHttpClientWireTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(recorder_.Start()); }
  // Carries the port, so it can be built only once the recorder is running.
  std::string Host() const { return "Host: 127.0.0.1:" + std::to_string(recorder_.port()); }
  RequestRecorder recorder_;
};

TEST_F(ComHttpClientWireTest, AGetWithOnlyTheAddressSendsTheFixedHeaderSet) {
  const std::string url = recorder_.Url("/desc/1.jpg");
  EXPECT_EQ(ComHttpClient(url), "ok");
  ASSERT_EQ(recorder_.requests().size(), 1u);
  EXPECT_THAT(recorder_.requests()[0], StartsWith("GET /desc/1.jpg HTTP/1.1\r\n"));
  // ElementsAre requires exactly these lines in this order, so an added, missing or moved header
  // fails the test. Without a given referrer, the requested address itself is sent.
  EXPECT_THAT(
      RecordedHeaderLines(recorder_.requests()[0]),
      ElementsAre(Host(), kAgent, "Referrer: " + url, kAccept, "Accept-Language: zh-cn", kForm));
}

TEST_F(ComHttpClientWireTest, AGivenReferrerAndCookiesTakeTheirPlaces) {
  ComHttpOptions options;
  options.referrer = "http://shop.example/item.htm";
  // Sent as one header line after the fixed set, with the text unchanged.
  options.cookies = "k=v; w=2";
  EXPECT_EQ(ComHttpClient(recorder_.Url("/x"), options), "ok");
  ASSERT_EQ(recorder_.requests().size(), 1u);
  EXPECT_THAT(RecordedHeaderLines(recorder_.requests()[0]),
              ElementsAre(Host(), kAgent, "Referrer: http://shop.example/item.htm", kAccept,
                          "Accept-Language: zh-cn", kForm, "Cookie: k=v; w=2"));
}

TEST_F(ComHttpClientWireTest, APostSendsItsData) {
  ComHttpOptions options;
  // Given in lower case, while the request line must say "POST".
  options.method = "post";
  options.post_data = "un=abc";
  EXPECT_EQ(ComHttpClient(recorder_.Url("/logo"), options), "ok");
  ASSERT_EQ(recorder_.requests().size(), 1u);
  const std::string request = recorder_.requests()[0];
  EXPECT_THAT(request, StartsWith("POST /logo HTTP/1.1\r\n"));
  // Compares everything from the blank line to the end, so the body must be exactly the given data
  // with nothing after it.
  EXPECT_EQ(request.substr(request.find("\r\n\r\n")), "\r\n\r\nun=abc");
}

class ComHttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    httplib::Server& s = server_.server();
    // Waits for the number of seconds in the address before it sends anything, so each case
    // chooses its own stall.
    s.Get("/stall", [this](const httplib::Request& request, httplib::Response& res) {
      server_.Hold(std::chrono::seconds(std::stoi(request.get_param_value("s"))));
      res.set_content("late", "image/jpeg");
    });
    server_.ServeTrickle("/trickle");
    s.Get("/cookie", [](const httplib::Request&, httplib::Response& res) {
      res.set_header("Set-Cookie", "b=2; path=/");
      res.set_content("picture", "image/jpeg");
    });
    s.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("not here", "text/html");
    });
    ASSERT_TRUE(server_.Start());
  }

  LocalServer server_;
};

TEST_F(ComHttpClientTest, AStallLongerThanThePhaseLimitGivesEmptyBytes) {
  // The two cases sit on either side of the limit: 4 seconds of silence exceed a limit of 1, while
  // a limit of 0 becomes 15 seconds and lets a stall of 2 pass.
  struct Case {
    const char* name;
    int timeout_seconds;
    int stall_seconds;
    std::string expected;
    std::string error;
  } cases[] = {
      {"stall beyond the limit", 1, 4, "", "超时：1秒没有收到数据"},
      {"0 means the default of 15 seconds", 0, 2, "late", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ComHttpOptions options;
    options.timeout_seconds = c.timeout_seconds;
    const TransferResult result =
        ComHttpClientResult(server_.Url("/stall?s=" + std::to_string(c.stall_seconds)), options);
    EXPECT_EQ(result.body, c.expected);
    EXPECT_EQ(result.error, c.error);
  }
}

TEST_F(ComHttpClientTest, ASlowButSteadyAnswerIsNotCutByThePhaseLimit) {
  // libcurl measures the transfer rate once a second, so a limit of one second would sit at
  // the edge of its resolution.
  ComHttpOptions options;
  // The answer takes three seconds, longer than this limit, yet arrives whole, because the limit
  // counts time without data and not the length of the transfer.
  options.timeout_seconds = 2;
  EXPECT_EQ(ComHttpClient(server_.Url("/trickle"), options), std::string(12, 't'));
}

TEST_F(ComHttpClientTest, TheWholeRequestAndItsSpeedCanBeLimited) {
  // /trickle sends 4 bytes a second for three seconds.
  ComHttpOptions whole;
  whole.timeout_seconds = 5;
  // Only this limit can end the request: the three-second answer never reaches the five-second
  // limit on silence. The bytes received by then are dropped.
  whole.total_limit_seconds = 1;
  TransferResult result = ComHttpClientResult(server_.Url("/trickle"), whole);
  EXPECT_EQ(result.body, "");
  EXPECT_EQ(result.error, "超时：1秒内没有下载完");

  ComHttpOptions slow;
  slow.timeout_seconds = 1;
  // The answer's 4 bytes a second stay below 100, so the transfer counts as too slow even though
  // data keeps coming.
  slow.low_speed_bytes_per_second = 100;
  result = ComHttpClientResult(server_.Url("/trickle"), slow);
  EXPECT_EQ(result.body, "");
  EXPECT_EQ(result.error, "太慢：1秒内每秒不足100字节");
}

TEST_F(ComHttpClientTest, ReturnedCookiesAreAppendedToTheTextPassedIn) {
  std::string cookies = "a=1";
  ComHttpOptions options;
  options.returned_cookies = &cookies;
  EXPECT_EQ(ComHttpClient(server_.Url("/cookie"), options), "picture");
  // The new cookie is joined with "; " and only its name and value are kept; the path attribute is
  // left out.
  EXPECT_EQ(cookies, "a=1; b=2");
}

TEST_F(ComHttpClientTest, FailedDownloadsSayWhyAndGiveEmptyBytes) {
  // In the case over the cap, "picture" has 7 bytes against a cap of 6, so a single byte too many
  // is enough to fail.
  struct Case {
    const char* name;
    std::string url;
    std::string method;
    size_t max_body_bytes;
    std::string error;
  } cases[] = {
      {"refused connection", "http://127.0.0.1:" + std::to_string(RefusingPort()) + "/", "",
       kMaxPictureBytes, "连接被拒绝"},
      {"not found", server_.Url("/missing"), "", kMaxPictureBytes, "HTTP 404"},
      {"body over the cap", server_.Url("/cookie"), "", 6, "数据过大：超过6字节"},
      {"unsupported method", server_.Url("/cookie"), "PUT", kMaxPictureBytes, "不支持的请求方法"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string cookies = "a=1";
    ComHttpOptions options;
    options.method = c.method;
    options.max_body_bytes = c.max_body_bytes;
    options.returned_cookies = &cookies;
    EXPECT_EQ(ComHttpClientResult(c.url, options).error, c.error);
    EXPECT_EQ(ComHttpClient(c.url, options), "");
    // The answer of /cookie sets a cookie, but the request that breaks the cap on it fails, and a
    // failed request must leave the caller's text as it was.
    EXPECT_EQ(cookies, "a=1");
  }
}

}  // namespace
}  // namespace corvane
