/*
 * Makes real HTTP requests with TimedRequest and TimedRequestResult to a server inside the test
 * process. The fixture registers a route for each server behaviour the tests need and starts the
 * server last; a test then fills TimedRequestOptions, sends a request and compares the body, the
 * error text, the status or the out arguments. Handlers report back to the test thread through a
 * promise and a counter in the fixture. The two tests about connections kept by a thread use
 * keep-alive servers of their own instead of the fixture.
 */
#include "net/timed_request.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "net/cancel_token.h"
#include "net/local_server.h"

namespace corvane {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// GoogleTest builds a new fixture object for every test, so each test has its own server, a
// counter at 0 and a promise that has not been set. The handlers that capture this use those
// members from the server's threads.
class TimedRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    httplib::Server& s = server_.server();
    s.Get("/page", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("page", "text/html");
    });
    s.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
      // Two seconds lies between the limits the test uses: a limit of 1 second must fail, while 5
      // seconds and the default must succeed.
      server_.Hold(std::chrono::seconds(2));
      res.set_content("slow", "text/html");
    });
    server_.ServeTrickle("/trickle");
    s.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("not here", "text/html");
    });
    s.Get("/broken", [](const httplib::Request&, httplib::Response& res) {
      res.status = 500;
      res.set_content("oops", "text/html");
    });
    // Promises 1000 bytes, sends 500, then drops the connection.
    s.Get("/cut", [](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(1000, "image/jpeg", [](size_t, size_t, httplib::DataSink& sink) {
        sink.write(std::string(500, 'x').data(), 500);
        // False makes httplib abandon the response. True would make it call the provider again for
        // the 500 bytes still owed.
        return false;
      });
    });
    s.Get("/sized", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(2000, 'p'), "image/jpeg");
    });
    // The same 2000 bytes without a Content-Length.
    s.Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("image/jpeg", [](size_t, httplib::DataSink& sink) {
        // Four writes of 500 bytes give the 2000 bytes of /sized, so the caps of 1999 and 2000
        // fall on the same side for both routes.
        for (int i = 0; i < 4; ++i) sink.write(std::string(500, 'p').data(), 500);
        // done() sends the closing chunk; without it the client could not tell that the body is
        // complete.
        sink.done();
        return true;
      });
    });
    s.Get("/old", [](const httplib::Request&, httplib::Response& res) {
      // Each hop of the redirect sends its own X-Probe value, so a test can tell which response
      // the returned headers came from.
      res.set_header("X-Probe", "first");
      res.set_redirect("/new");
    });
    s.Get("/new", [](const httplib::Request&, httplib::Response& res) {
      res.set_header("X-Probe", "final");
      res.set_header("Set-Cookie", "sess=9; path=/");
      res.set_content("new", "text/html");
    });
    // 300 KB of header lines, more than the raw headers are kept for.
    s.Get("/long-headers", [](const httplib::Request&, httplib::Response& res) {
      for (int i = 0; i < 300; ++i)
        res.set_header("X-Pad-" + std::to_string(i), std::string(1000, 'h'));
      res.set_header("Set-Cookie", "sess=9; path=/");
      res.set_content("body", "text/html");
    });
    s.Get("/loop",
          [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
    s.Get("/held", [this](const httplib::Request&, httplib::Response& res) {
      // The signal comes before the hold, so a test waiting on the future resumes while the
      // request is still open. A promise can be set once only, so a test may request this route a
      // single time.
      arrived_.set_value();
      server_.Hold(std::chrono::seconds(30));
      res.set_content("late", "text/html");
    });
    s.Get("/count", [this](const httplib::Request&, httplib::Response& res) {
      ++count_;
      res.set_content("counted", "text/html");
    });
    // Handlers are registered before the server starts, because httplib does not lock its routing
    // tables against changes while it serves. A fatal failure here makes GoogleTest skip the test
    // body.
    ASSERT_TRUE(server_.Start());
  }

  LocalServer server_;
  std::promise<void> arrived_;
  std::atomic<int> count_{0};
};

// The same 2-second route is requested under three limits. Taken literally, a limit of 0 would end
// the request at once, so receiving "slow" shows that 0 selects a default.
TEST_F(TimedRequestTest, AnAnswerAfterTheLimitIsEmptyAndZeroMeansTheDefaultLimit) {
  struct Case {
    int limit_seconds;
    std::string expected;
    std::string error;
  } cases[] = {{1, "", "超时：1秒内没有下载完"}, {0, "slow", ""}, {5, "slow", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit_seconds);
    TimedRequestOptions options;
    options.time_limit_seconds = c.limit_seconds;
    const TransferResult result = TimedRequestResult(server_.Url("/slow"), options);
    EXPECT_EQ(result.body, c.expected);
    EXPECT_EQ(result.error, c.error);
  }
}

// The whole body is 12 bytes, so no second can reach 100 bytes. The error text names both limits;
// its 90 seconds is the default, since time_limit_seconds is not set here.
TEST_F(TimedRequestTest, ATrickleBelowTheLowSpeedLimitFails) {
  TimedRequestOptions options;
  options.low_speed_bytes_per_second = 100;
  options.low_speed_seconds = 1;
  const TransferResult result = TimedRequestResult(server_.Url("/trickle"), options);
  EXPECT_EQ(result.body, "");
  EXPECT_EQ(result.error, "超时：90秒内没有下载完，或1秒内每秒不足100字节");
  // Without the low-speed limit the same answer arrives whole.
  EXPECT_EQ(TimedRequest(server_.Url("/trickle")), std::string(12, 't'));
}

// Every row is requested twice with the same options: TimedRequestResult gives the reason and the
// status, TimedRequest only the bytes. The out strings start as "unchanged", so clearing them
// would be noticed as well as filling them.
TEST_F(TimedRequestTest, EveryKindOfFailureSaysWhyGivesEmptyBytesAndLeavesTheOutArgumentsAlone) {
  RequestRecorder resetting;
  resetting.ResetConnections();
  ASSERT_TRUE(resetting.Start());
  CancelToken cancelled;
  cancelled.Cancel();
  // Every address carries a signed query; the exact texts show that none of it is repeated.
  const std::string query = "?app_key=12345678&sign=SECRETSIGN";
  struct Case {
    const char* name;
    std::string url;
    // 1999 is one byte less than /sized and /chunked send. The first announces its length in a
    // header, while the second can only be found too large as its bytes arrive; both must give the
    // same error.
    size_t max_body_bytes;
    const CancelToken* cancel;
    std::string error;
    // Status is 0 when no response was received. Otherwise it is that of the last response, even
    // if the transfer failed later: 200 for the body cut short, 302 for the redirect loop.
    long status;
  } cases[] = {
      {"refused connection", "http://127.0.0.1:" + std::to_string(RefusingPort()) + "/" + query,
       kMaxPageBytes, nullptr, "连接被拒绝", 0},
      {"connection reset", resetting.Url("/" + query), kMaxPageBytes, nullptr,
       ResetsReachTheClient() ? "连接被重置" : "服务器没有回应就断开了连接", 0},
      {"not found", server_.Url("/missing" + query), kMaxPageBytes, nullptr, "HTTP 404", 404},
      {"server error", server_.Url("/broken" + query), kMaxPageBytes, nullptr, "HTTP 500", 500},
      {"body cut short", server_.Url("/cut" + query), kMaxPageBytes, nullptr,
       "连接中断，数据不完整", 200},
      {"announced body over the cap", server_.Url("/sized" + query), 1999, nullptr,
       "数据过大：超过1999字节", 200},
      {"chunked body over the cap", server_.Url("/chunked" + query), 1999, nullptr,
       "数据过大：超过1999字节", 200},
      {"endless redirects", server_.Url("/loop" + query), kMaxPageBytes, nullptr, "重定向次数过多",
       302},
      {"cancelled", server_.Url("/page" + query), kMaxPageBytes, &cancelled, "已取消", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string headers = "unchanged";
    std::string cookies = "unchanged";
    TimedRequestOptions options;
    options.max_body_bytes = c.max_body_bytes;
    options.cancel = c.cancel;
    options.returned_headers = &headers;
    options.returned_cookies = &cookies;
    const TransferResult result = TimedRequestResult(c.url, options);
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.error, c.error);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.body, "");
    EXPECT_EQ(TimedRequest(c.url, options), "");
    EXPECT_EQ(headers, "unchanged");
    EXPECT_EQ(cookies, "unchanged");
  }
}

// The cap is inclusive: 2000 bytes pass a cap of 2000, while the failure table shows the same
// bodies rejected at 1999.
TEST_F(TimedRequestTest, ABodyExactlyAtTheCapIsKept) {
  for (const char* path : {"/sized", "/chunked"}) {
    SCOPED_TRACE(path);
    TimedRequestOptions options;
    options.max_body_bytes = 2000;
    EXPECT_EQ(TimedRequest(server_.Url(path), options), std::string(2000, 'p'));
  }
}

TEST_F(TimedRequestTest, RedirectsAreFollowedAndTheFinalResponseHeadersReturned) {
  std::string headers;
  // A non-empty start shows that the cookies are replaced, not appended to.
  std::string cookies = "dropped";
  TimedRequestOptions options;
  options.returned_headers = &headers;
  options.returned_cookies = &cookies;
  EXPECT_EQ(TimedRequest(server_.Url("/old"), options), "new");
  EXPECT_THAT(headers, StartsWith("HTTP/1.1 200 OK\r\n"));
  EXPECT_THAT(headers, HasSubstr("\r\nX-Probe: final\r\n"));
  // Only the /old response carries "first", so its absence shows that the redirect's own headers
  // were left out.
  EXPECT_THAT(headers, Not(HasSubstr("first")));
  EXPECT_THAT(headers, EndsWith("\r\n\r\n"));
  // The server sent "sess=9; path=/"; the attribute after the semicolon is not part of the
  // returned cookie.
  EXPECT_EQ(cookies, "sess=9");
}

TEST_F(TimedRequestTest, AnUnresolvableHostFailsWithoutWaitingForTheLimit) {
  // The test's own ctest timeout is far below this limit.
  TimedRequestOptions options;
  options.time_limit_seconds = 60;
  // The .invalid top-level domain is reserved and never resolves, so the failure does not depend
  // on some real host being absent.
  const TransferResult result = TimedRequestResult("http://corvane-test.invalid/item.htm", options);
  EXPECT_EQ(result.body, "");
  EXPECT_EQ(result.error, "找不到服务器（域名无法解析）");
}

TEST_F(TimedRequestTest, CancellingFromAnotherThreadEndsARequestInFlight) {
  CancelToken token;
  std::string result = "not returned";
  std::thread worker([&] {
    TimedRequestOptions options;
    options.time_limit_seconds = 60;
    options.cancel = &token;
    result = TimedRequest(server_.Url("/held"), options);
  });
  // Waiting until the handler has run ensures that the request is in flight. Cancelling earlier
  // could exercise the path where nothing is sent. The result is read only after join, so it needs
  // no lock.
  arrived_.get_future().wait();
  token.Cancel();
  worker.join();  // the server holds its answer for 30 s: only the cancellation ends this early
  EXPECT_EQ(result, "");
}

TEST_F(TimedRequestTest, ACancelledTokenSendsNothing) {
  CancelToken token;
  token.Cancel();
  TimedRequestOptions options;
  options.cancel = &token;
  EXPECT_EQ(TimedRequest(server_.Url("/count"), options), "");
  EXPECT_EQ(count_.load(), 0);
  // After Reset the same token lets the same request through, which shows that the count of 0 came
  // from the cancellation and not from an unreachable route.
  token.Reset();
  EXPECT_EQ(TimedRequest(server_.Url("/count"), options), "counted");
}

TEST(TimedRequestConnectionTest, ARequestReusesTheThreadsConnectionUnlessToldNotTo) {
  LocalServer server(/*keep_alive=*/true);
  // The answer is the client's port as the server sees it: equal answers mean the same connection,
  // different answers a new one.
  server.server().Get("/port", [](const httplib::Request& request, httplib::Response& res) {
    res.set_content(std::to_string(request.remote_port), "text/plain");
  });
  ASSERT_TRUE(server.Start());
  // On a thread of its own, so that its connections close when the thread ends.
  std::thread([&] {
    const std::string first = TimedRequest(server.Url("/port"));
    ASSERT_NE(first, "");
    EXPECT_EQ(TimedRequest(server.Url("/port")), first);

    TimedRequestOptions fresh;
    // The fresh request must differ from the kept connection and also from the next fresh request.
    // The second comparison shows that a connection opened this way is not kept for reuse.
    fresh.reuse_connection = false;
    const std::string second = TimedRequest(server.Url("/port"), fresh);
    ASSERT_NE(second, "");
    EXPECT_NE(second, first);
    EXPECT_NE(TimedRequest(server.Url("/port"), fresh), second);
  }).join();
}

// Each thread's handle keeps its connection until the thread ends, and is freed then: worker
// threads that come and go while others still transfer must each end cleanly.
TEST(TimedRequestThreadsTest, ThreadsThatEndWithKeptConnectionsLeaveTheOthersWorking) {
  LocalServer server(/*keep_alive=*/true);
  server.server().Get("/page", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string(4000, 'p'), "text/html");
  });
  ASSERT_TRUE(server.Start());
  std::atomic<int> answered{0};
  for (int round = 0; round < 6; ++round) {
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w) {
      workers.emplace_back([&, w] {
        // Worker w sends w + 1 requests, so the threads of a round tend to finish at different
        // times. A round gives 1 + 2 + 3 + 4 = 10 answers, and six rounds give 60.
        for (int i = 0; i <= w; ++i) {
          if (TimedRequest(server.Url("/page")).size() == 4000) ++answered;
        }
      });
    }
    for (std::thread& t : workers) t.join();
  }
  EXPECT_EQ(answered, 6 * (1 + 2 + 3 + 4));
}

// This request succeeds, so the out arguments are written: both become empty, although the
// response did set a cookie. After a failed request they would still hold "unchanged".
TEST_F(TimedRequestTest, OverlongHeadersStayBlankButTheBodyArrives) {
  std::string headers = "unchanged", cookies = "unchanged";
  TimedRequestOptions options;
  options.returned_headers = &headers;
  options.returned_cookies = &cookies;
  EXPECT_EQ(TimedRequest(server_.Url("/long-headers"), options), "body");
  EXPECT_EQ(headers, "");
  EXPECT_EQ(cookies, "");
}

}  // namespace
}  // namespace corvane
