/*
 * Pins down the address checks with accepted forms and near misses for each grammar. The tables
 * use EXPECT_EQ and stream the input, so a failing row is named and the rest still run.
 */
#include <string>

#include <gtest/gtest.h>

#include "internal/config/web_address.hpp"

namespace vestak::config {
namespace {

TEST(HTTPSURL, Table) {
  struct Case {
    std::string url;
    bool want;
  } cases[] = {
      {"https://example.com", true},
      {"https://example.com/", true},
      {"HTTPS://example.com/a?b=c#d", true},
      {"hTtPs://example.com", true},
      {"https://example.com:8443/x", true},
      {"https://[::1]/x", true},
      {"https://[::1]:443", true},
      {"https://m\xc3\xbcnchen.example/", true},
      {"https://example.com/a%20b", true},
      {"http://example.com", false},
      {"ftp://example.com", false},
      {"https:example.com", false},
      {"https:///path", false},
      {"https://", false},
      {"https://:443", false},
      {"https://user@example.com", false},
      {"https://user:pw@example.com", false},
      {"https://@example.com", false},
      {"https://example.com\\@evil", false},
      {"https://exa mple.com", false},
      {"https://example.com:port", false},
      {"https://[zz]/", false},
      {"https://[::1/", false},
      {"https://example.com/%zz", false},
      {"https://example.com/#%z", false},
      {"https://exa<mple.com", false},
      {"example.com", false},
      {"", false},
      {"https://example.com/a@b", true},  // an @ in the path is no user information
  };
  for (const auto& c : cases) EXPECT_EQ(isHTTPSURLWithoutCredentials(c.url), c.want) << c.url;
}

// "me@[IPv6:x]" fails because the text between the brackets goes to isIPAddress as it is. The row
// with \xff is refused as invalid UTF-8, although isAtext accepts non-ASCII code points.
TEST(BareEmail, Table) {
  struct Case {
    std::string addr;
    bool want;
  } cases[] = {
      {"me@example.com", true},
      {"first.last+tag@example.org", true},
      {"me@localhost", true},
      {"me@[192.0.2.1]", true},
      {"me@[IPv6:x]", false},
      {"Me <me@example.com>", false},
      {"<me@example.com>", false},
      {"me@example.com (comment)", false},
      {"\"quoted\"@example.com", false},
      {".me@example.com", false},
      {"me.@example.com", false},
      {"m..e@example.com", false},
      {"me@example..com", false},
      {"me@example.com.", false},
      {"me@", false},
      {"@example.com", false},
      {"me", false},
      {"a@b@c", false},
      {"me\xff@example.com", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isBareEmailAddress(c.addr), c.want) << c.addr;
}

TEST(IPAddress, Table) {
  EXPECT_TRUE(isIPAddress("192.0.2.1"));
  EXPECT_TRUE(isIPAddress("::1"));
  EXPECT_TRUE(isIPAddress("2001:db8::1"));
  EXPECT_TRUE(isIPAddress("::ffff:192.0.2.1"));
  EXPECT_FALSE(isIPAddress("192.0.2"));
  EXPECT_FALSE(isIPAddress("256.0.0.1"));
  EXPECT_FALSE(isIPAddress("example.com"));
  EXPECT_FALSE(isIPAddress(""));
}

// "1.2.3" passes because three numeric labels are no IPv4 address, while "localhost" fails for
// want of a dot.
TEST(CustomDomain, Table) {
  std::string label63(63, 'a');
  std::string label64(64, 'a');
  // 253 bytes: labels of 63, 62, 62 and 63 bytes with three dots.
  std::string name253 = std::string(63, 'a') + "." + std::string(62, 'b') + "." + std::string(62, 'c') +
                        "." + std::string(63, 'd');
  // Guards the boundary: 250 label bytes and 3 dots reach the limit exactly, and the "e" added in
  // the table below makes 254.
  ASSERT_EQ(name253.size(), 253u);
  struct Case {
    std::string domain;
    bool want;
  } cases[] = {
      {"example.com", true},
      {"docs.example-site.org", true},
      {"EXAMPLE.com", true},
      {"1.2.3", true},
      {label63 + ".com", true},
      {label64 + ".com", false},
      {name253, true},
      {name253 + "e", false},
      {"localhost", false},
      {"192.0.2.1", false},
      {"::1", false},
      {"example.com.", false},
      {".example.com", false},
      {"a..b", false},
      {"-a.com", false},
      {"a-.com", false},
      {"a_b.com", false},
      {"https://example.com", false},
      {"example.com/path", false},
      {"m\xc3\xbcnchen.de", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isCustomDomain(c.domain), c.want) << c.domain;
}

}  // namespace
}  // namespace vestak::config
