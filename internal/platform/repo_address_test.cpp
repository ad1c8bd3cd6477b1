/*
 * Pins the page and raw-file addresses for github.com and for an Enterprise host, from one table
 * run through both builders.
 */
#include <gtest/gtest.h>

#include "internal/platform/repo_address.hpp"

namespace vestak::platform {
namespace {

TEST(RepoAddressTest, PagesAndRawFilesLiveOnTheRepositorysHost) {
  struct Case {
    std::string_view host;
    std::string web, raw;
  };
  // The first three rows spell the same host as empty, lower case and mixed case and must agree;
  // the last shows that lower-casing leaves the port alone and that raw files stay on the same
  // host.
  const Case cases[] = {
      {"", "https://github.com/octo/hello/pulse",
       "https://raw.githubusercontent.com/octo/hello/social-assets/stars-dark.svg"},
      {"github.com", "https://github.com/octo/hello/pulse",
       "https://raw.githubusercontent.com/octo/hello/social-assets/stars-dark.svg"},
      {"GitHub.COM", "https://github.com/octo/hello/pulse",
       "https://raw.githubusercontent.com/octo/hello/social-assets/stars-dark.svg"},
      {"GHE.example:8443", "https://ghe.example:8443/octo/hello/pulse",
       "https://ghe.example:8443/octo/hello/raw/social-assets/stars-dark.svg"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RepoWebURL(c.host, "octo", "hello", "/pulse"), c.web) << c.host;
    EXPECT_EQ(RepoRawURL(c.host, "octo", "hello", "social-assets", "stars-dark.svg"), c.raw) << c.host;
  }
  // Without a suffix the address ends at the repository, with no trailing slash.
  EXPECT_EQ(RepoWebURL("ghe.example", "octo", "hello"), "https://ghe.example/octo/hello");
  EXPECT_EQ(HostWebURL("ghe.example", "/sponsors/octo"), "https://ghe.example/sponsors/octo");
}

}  // namespace
}  // namespace vestak::platform
