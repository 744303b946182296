/*
 * Checks the exact text an exchange puts on the wire and what comes back into the exchange. The
 * two header helpers are tested as plain functions on tables of cases, while the other tests run
 * HttpRequestEngine against servers on the loopback address. Tests of the request side use a
 * RequestRecorder, which keeps the raw text and answers "ok"; cookie tests use a LocalServer whose
 * handlers set cookies and echo them. Servers are new for each test, but the cookie jar is state
 * that the tests share.
 */
#include "net/http_request_engine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "net/http_exchange.h"
#include "net/local_server.h"

namespace corvane {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// The defaults keep one order, Accept, Referer, Accept-Language. One of them drops out when the
// caller's text already has that line in any case, and the others close up behind the caller's
// lines without changing places.
TEST(CompleteRequestHeadersTest, DefaultsFollowTheCallersLinesUnlessTheyNameThem) {
  const std::string url = "http://shop.example/list?p=2";
  const std::string accept = std::string(kAccept) + "\r\n";
  const std::string referer = "Referer: " + url + "\r\n";
  const std::string language = "Accept-Language: zh-cn\r\n";
  struct Case {
    const char* name;
    std::string headers;
    std::string expected;
  } cases[] = {
      {"no caller headers", "", accept + referer + language},
      {"a lower-case accept line suppresses the default Accept", "accept: */*\r\n",
       "accept: */*\r\n" + referer + language},
      {"an upper-case referer line anywhere suppresses the default Referer",
       "X-A: 1\r\nREFERER: http://r/\r\n", "X-A: 1\r\nREFERER: http://r/\r\n" + accept + language},
      // "Accept-Language: " does not contain "Accept: ".
      {"a language line suppresses only the default language", "Accept-Language: en\r\n",
       "Accept-Language: en\r\n" + accept + referer},
      {"a last caller line without its line break gets one", "X-A: 1",
       "X-A: 1\r\n" + accept + referer + language},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CompleteRequestHeaders(c.headers, url), c.expected);
  }
}

// A cookie ends at the first ';' and is then trimmed, so "  t=x=y ; path=/" gives t=x=y. Nothing
// needs to follow the ';': "u=2;" is taken, while "c=3" is not. Accepted cookies are joined with
// "; ". The X-Set-Cookie-Note line does not match because a '-' stands where the colon would have
// to be.
TEST(AppendSetCookiesTest, TakesNamedCookiesWithAValueAndAnAttribute) {
  struct Case {
    const char* name;
    std::string before;
    std::string headers;
    std::string expected;
  } cases[] = {
      {"an empty value and a cookie without ';' add nothing", "",
       "Set-Cookie: a=1; path=/\r\nSet-Cookie: b=; path=/\r\nSet-Cookie: c=3\r\n", "a=1"},
      {"cookies are appended to the text passed in", "a=1", "Set-Cookie: b=2; path=/\r\n",
       "a=1; b=2"},
      {"the cookie is trimmed and may hold '='", "",
       "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=gbk\r\n"
       "Set-Cookie:   t=x=y ; path=/\r\nSet-Cookie: u=2;\r\n\r\n",
       "t=x=y; u=2"},
      {"without any \"Set-Cookie:\" nothing is taken", "k=v",
       "HTTP/1.1 200 OK\r\nX-Set-Cookie-Note: a=1; x\r\n\r\n", "k=v"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The function appends in place, so each case works on its own copy of the starting text.
    std::string cookies = c.before;
    AppendSetCookies(c.headers, &cookies);
    EXPECT_EQ(cookies, c.expected);
  }
}

// Runs exchanges against a recorder that answers 200 with the body "ok", so a test can compare the
// raw request with the fields it has set.
class HttpRequestEngineTest : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, which could not build an address without
  // a bound port.
  void SetUp() override { ASSERT_TRUE(recorder_.Start()); }

  // The engine writes state and results into the object it is given. Taking the exchange by value
  // and returning it lets a test reuse one variable for the request and its outcome.
  HttpExchange Run(HttpExchange exchange) {
    HttpRequestEngine(exchange);
    return exchange;
  }

  // The port belongs in the line because it is not the default one for http. It is known only
  // after Start() has bound the socket.
  std::string Host() const { return "Host: 127.0.0.1:" + std::to_string(recorder_.port()); }

  RequestRecorder recorder_;
};

TEST_F(HttpRequestEngineTest, PlainGetSendsTheAgentAndTheDefaultHeadersOnly) {
  HttpExchange exchange;
  exchange.url = recorder_.Url("/item.htm?id=7");
  exchange = Run(exchange);
  EXPECT_EQ(exchange.state, ExchangeState::kComplete);
  EXPECT_TRUE(exchange.result.ok()) << exchange.result.error;
  EXPECT_EQ(exchange.result.body, "ok");
  // An ASSERT, because the next line reads the first element and must not run on an empty list.
  ASSERT_EQ(recorder_.requests().size(), 1u);
  // requests() returns a copy of the list, so the text is copied out before that temporary goes
  // away.
  const std::string request = recorder_.requests()[0];
  EXPECT_THAT(request, StartsWith("GET /item.htm?id=7 HTTP/1.1\r\n"));
  // No Accept-Encoding: bodies never arrive compressed.
  EXPECT_THAT(
      RecordedHeaderLines(request),
      ElementsAre(Host(), kAgent, kAccept, "Referer: " + exchange.url, "Accept-Language: zh-cn"));
}

TEST_F(HttpRequestEngineTest, CallerHeadersComeFirstAndCookiesGoInOneHeader) {
  HttpExchange exchange;
  exchange.url = recorder_.Url("/p");
  exchange.headers = "X-Trace: 7\r\naccept: text/html\r\n";
  // The outer spaces must not reach the wire: the Cookie line is expected as "a=1; b=2".
  exchange.cookies = " a=1; b=2 ";
  exchange = Run(exchange);
  ASSERT_EQ(recorder_.requests().size(), 1u);
  EXPECT_THAT(
      RecordedHeaderLines(recorder_.requests()[0]),
      ElementsAre(Host(), kAgent, "X-Trace: 7", "accept: text/html", "Referer: " + exchange.url,
                  "Accept-Language: zh-cn", "Cookie: a=1; b=2"));
}

// The length counts the bytes of post_data, 12 for "_id=42&m=get" and 0 for an empty body, which
// still gets the line. The form type is a default like the others: it is added when there is a
// body and the caller names no type.
TEST_F(HttpRequestEngineTest, PostCarriesALengthAlwaysAndATypeOnlyWithABody) {
  const std::string form = "Content-Type: application/x-www-form-urlencoded";
  struct Case {
    const char* name;
    std::string post_data;
    std::string headers;
    std::vector<std::string> tail;  // the header lines after Accept-Language, then the body
  } cases[] = {
      {"empty body", "", "", {"Content-Length: 0", ""}},
      {"form body", "_id=42&m=get", "", {form, "Content-Length: 12", "_id=42&m=get"}},
      {"the caller's type wins",
       "<a/>",
       "Content-Type: text/xml\r\n",
       {"Content-Length: 4", "<a/>"}},
      // A caller's length could only be wrong; the real one is sent.
      {"the caller's length is replaced",
       "abc",
       "Content-Length: 99\r\n",
       {form, "Content-Length: 3", "abc"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HttpExchange exchange;
    exchange.url = recorder_.Url("/item_get");
    exchange.method = "POST";
    exchange.post_data = c.post_data;
    exchange.headers = c.headers;
    exchange = Run(exchange);
    EXPECT_TRUE(exchange.result.ok()) << exchange.result.error;
    // Requests pile up in the recorder over the loop, so this case's own is the last one. It is
    // already there when the engine returns, since the recorder stores a request before answering
    // it.
    const std::string request = recorder_.requests().back();
    EXPECT_THAT(request, StartsWith("POST /item_get HTTP/1.1\r\n"));
    std::vector<std::string> lines = RecordedHeaderLines(request);
    // Accept-Language is the last default line for these cases, so what follows it was added
    // because of the POST.
    const auto language = std::find(lines.begin(), lines.end(), "Accept-Language: zh-cn");
    ASSERT_NE(language, lines.end());
    std::vector<std::string> tail(language + 1, lines.end());
    // The 4 skips the line breaks that end the head. An empty body adds an empty last element, as
    // the first case expects.
    tail.push_back(request.substr(request.find("\r\n\r\n") + 4));
    EXPECT_EQ(tail, c.tail);
  }
}

// Method names are compared in exact case, so "get" fares no better than PUT. The exchange gets as
// far as kConnected and stays there, without a successful result and without a byte reaching the
// recorder.
TEST_F(HttpRequestEngineTest, OtherMethodsSendNothingAndLeaveTheExchangeConnected) {
  for (const char* method : {"PUT", "get", "DELETE"}) {
    SCOPED_TRACE(method);
    HttpExchange exchange;
    exchange.url = recorder_.Url("/x");
    exchange.method = method;
    exchange = Run(exchange);
    EXPECT_EQ(exchange.state, ExchangeState::kConnected);
    EXPECT_FALSE(exchange.result.ok());
  }
  EXPECT_THAT(recorder_.requests(), IsEmpty());
}

// A state of kComplete must make the engine return before it touches the result, so running a
// finished exchange again cannot overwrite its answer.
TEST_F(HttpRequestEngineTest, AnExchangeThatIsNotRequestedIsLeftAlone) {
  HttpExchange exchange;
  exchange.url = recorder_.Url("/x");
  exchange.state = ExchangeState::kComplete;
  exchange.result.body = "earlier";
  exchange = Run(exchange);
  EXPECT_EQ(exchange.result.body, "earlier");
  EXPECT_THAT(recorder_.requests(), IsEmpty());
}

// Only the space changes. The colons, '=' and '&' stay as they are, so "2024-05-01 08:30:00" goes
// out as "2024-05-01%2008:30:00".
TEST_F(HttpRequestEngineTest, ARawSpaceInTheTargetIsSentPercentEncoded) {
  HttpExchange exchange;
  exchange.url = recorder_.Url("/router/rest?timestamp=2024-05-01 08:30:00&v=2.0");
  exchange = Run(exchange);
  EXPECT_TRUE(exchange.result.ok()) << exchange.result.error;
  ASSERT_EQ(recorder_.requests().size(), 1u);
  EXPECT_THAT(recorder_.requests()[0],
              StartsWith("GET /router/rest?timestamp=2024-05-01%2008:30:00&v=2.0 HTTP/1.1\r\n"));
}

// Names under .invalid are reserved and do not resolve, so the answer can only have come through
// the proxy, which is the recorder itself. The proxy text starts with a space to show that it is
// trimmed.
TEST_F(HttpRequestEngineTest, AProxyReceivesTheWholeAddress) {
  HttpExchange exchange;
  exchange.url = "http://item.example.invalid/item.htm?id=1";
  exchange.proxy = " 127.0.0.1:" + std::to_string(recorder_.port());
  exchange = Run(exchange);
  EXPECT_TRUE(exchange.result.ok()) << exchange.result.error;
  EXPECT_EQ(exchange.result.body, "ok");
  ASSERT_EQ(recorder_.requests().size(), 1u);
  EXPECT_THAT(recorder_.requests()[0],
              StartsWith("GET http://item.example.invalid/item.htm?id=1 HTTP/1.1\r\n"));
}

// Serves one page that sets a cookie, one that echoes the Cookie header and one that sends three
// cookies of different form. The handlers are registered before Start(), as LocalServer requires.
class ServedExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.server().Get("/set", [](const httplib::Request& request, httplib::Response& res) {
      // cpp-httplib decodes the query, so "c=jar_sid%3Dabc" arrives here as "jar_sid=abc". Path=/
      // makes the cookie apply to /echo as well.
      res.set_header("Set-Cookie", request.get_param_value("c") + "; Path=/");
      res.set_content("set", "text/plain");
    });
    server_.server().Get("/echo", [](const httplib::Request& request, httplib::Response& res) {
      // A missing Cookie header reads as an empty string, so an empty body means that no cookie
      // was sent.
      res.set_content(request.get_header_value("Cookie"), "text/plain");
    });
    server_.server().Get("/cookies", [](const httplib::Request&, httplib::Response& res) {
      // set_header adds a line and does not replace an earlier one of the same name, so three
      // Set-Cookie lines go out.
      res.set_header("Set-Cookie", "a=1; path=/");
      res.set_header("Set-Cookie", "b=; path=/");
      res.set_header("Set-Cookie", "c=3");
      res.set_content("cookies", "text/plain");
    });
    ASSERT_TRUE(server_.Start());
  }

  // jar decides whether the exchange takes part in the shared cookie jar; cookies is text the
  // exchange sends whether or not it does.
  HttpExchange Get(const std::string& path, bool jar, const std::string& cookies = "") {
    HttpExchange exchange;
    exchange.url = server_.Url(path);
    exchange.cookie_jar = jar;
    exchange.cookies = cookies;
    HttpRequestEngine(exchange);
    return exchange;
  }

  LocalServer server_;
};

TEST_F(ServedExchangeTest, WantedCookiesAreTakenFromTheHeadersWhichStayUnreturned) {
  HttpExchange exchange;
  exchange.url = server_.Url("/cookies");
  // Only the cookies are asked for, so response_headers must stay empty although the engine had to
  // read the headers to find them. Of the three cookies sent, a=1 alone has both a value and an
  // attribute.
  exchange.want_cookies = true;
  HttpRequestEngine(exchange);
  EXPECT_TRUE(exchange.result.ok()) << exchange.result.error;
  EXPECT_EQ(exchange.response_cookies, "a=1");
  EXPECT_EQ(exchange.response_headers, "");
  EXPECT_EQ(exchange.result.body, "cookies");
}

TEST_F(ServedExchangeTest, TheCookieJarKeepsCookiesForLaterJarRequestsOnly) {
  // Cookie names are unique to this test: the jar is shared by the whole process.
  ASSERT_TRUE(Get("/set?c=jar_sid%3Dabc", /*jar=*/true).result.ok());
  // This cookie comes from a request without the jar and must not enter it, otherwise the first
  // echo below would show it too.
  ASSERT_TRUE(Get("/set?c=unjarred%3D1", /*jar=*/false).result.ok());

  EXPECT_EQ(Get("/echo", /*jar=*/true).result.body, "jar_sid=abc");
  EXPECT_EQ(Get("/echo", /*jar=*/false).result.body, "");

  // Cookies from the jar go first and the given ones follow in the same header.
  const HttpExchange both = Get("/echo", /*jar=*/true, "given=1");
  EXPECT_EQ(both.result.body, "jar_sid=abc; given=1");
}

TEST_F(ServedExchangeTest, GivenCookiesWithoutTheJarAreSentAlone) {
  // Puts a cookie for this host into the jar first, so that the echo proves it was left out and
  // not merely absent.
  ASSERT_TRUE(Get("/set?c=alone_sid%3Dz", /*jar=*/true).result.ok());
  EXPECT_EQ(Get("/echo", /*jar=*/false, "given=2").result.body, "given=2");
}

}  // namespace
}  // namespace corvane
