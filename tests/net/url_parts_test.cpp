#include "net/url_parts.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

struct Case {
  const char* url;
  const char* host;
  const char* host_with_port;
  const char* object;
  int port;
};

TEST(UrlPartsTest, AddressesSplitIntoHostTargetAndPort) {
  const Case cases[] = {
      {"http://Host:8080/a/b?x=1", "host", "host:8080", "/a/b?x=1", 8080},
      {"http://host", "host", "host", "/", 80},
      {"http://host/x", "host", "host", "/x", 80},
      // Without "http://" the address is taken as host first.
      {"host/x", "host", "host", "/x", 80},
      {"http://ITEM.Example.com/item.htm?id=1/2", "item.example.com", "item.example.com",
       "/item.htm?id=1/2", 80},
      {"http://host:81", "host", "host:81", "/", 81},
      {"http://host:/x", "host", "host:", "/x", 0},
      {"http://host:99999/x", "host", "host:99999", "/x", 0},
      {"https://Secure.Example.com/p?q", "secure.example.com", "secure.example.com", "/p?q", 443},
      {"https://h.example:8443", "h.example", "h.example:8443", "/", 8443},
      // The host is found where the text after the scheme starts, even when it also occurs
      // inside the scheme.
      {"http://h/x", "h", "h", "/x", 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(UrlHost(c.url), c.host);
    EXPECT_EQ(UrlHost(c.url, /*keep_port=*/true), c.host_with_port);
    EXPECT_EQ(UrlObject(c.url), c.object);
    EXPECT_EQ(UrlPort(c.url), c.port);
  }
}

}  // namespace
}  // namespace corvane
