#include <gtest/gtest.h>

#include "internal/gh/repo_name.hpp"
#include "internal/gh/ssh_config.hpp"
#include "test/support/tempdir.hpp"

namespace vestak::gh {
namespace {

struct AddressCase {
  std::string address;
  bool ok;
  Repository want;
};

TEST(RepoFromAddressTest, ReadsEveryRemoteForm) {
  const std::vector<AddressCase> cases = {
      {"https://github.com/octo/hello.git", true, {"github.com", "octo", "hello"}},
      {"https://GitHub.COM/octo/hello", true, {"github.com", "octo", "hello"}},
      {"https://github.com/octo/hello/", true, {"github.com", "octo", "hello"}},
      {"http://ghe.example:8080/octo/hello.git", true, {"ghe.example:8080", "octo", "hello"}},
      {"https://127.0.0.1:4443/octo/hello.git", true, {"127.0.0.1:4443", "octo", "hello"}},
      {"https://user:secret@github.com/octo/hello", true, {"github.com", "octo", "hello"}},
      {"ssh://git@github.com:22/octo/hello.git", true, {"github.com", "octo", "hello"}},
      {"git+ssh://git@github.com/octo/hello.git", true, {"github.com", "octo", "hello"}},
      {"git://github.com/octo/hello.git", true, {"github.com", "octo", "hello"}},
      {"git+https://github.com/octo/hello.git", true, {"github.com", "octo", "hello"}},
      {"git@github.com:octo/hello.git", true, {"github.com", "octo", "hello"}},
      {"https://github.com/octo/re%20po", true, {"github.com", "octo", "re po"}},
      {"https://github.com/octo", false, {}},
      {"https://github.com/octo/hello/tree", false, {}},
      {"https://github.com//hello", false, {}},
      {"https:///octo/hello", false, {}},
      {"ftp://github.com/octo/hello", false, {}},
      {"/srv/git/hello.git", false, {}},
      {"https://github.com/octo/..", false, {}},
      {"https://git hub.com/octo/hello", false, {}},
      {"https://github.com/octo/bad%zz", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    auto r = ParseRepoName(c.address, "default.example");
    ASSERT_EQ(r.ok(), c.ok) << (r.ok() ? r->host + "/" + r->owner + "/" + r->name : r.error().Message());
    if (c.ok) {
      EXPECT_EQ(*r, c.want);
    }
  }
}

TEST(ParseRepoNameTest, ShortNames) {
  EXPECT_EQ(*ParseRepoName("octo/hello", "ghe.example"), (Repository{"ghe.example", "octo", "hello"}));
  EXPECT_EQ(*ParseRepoName("GHE.example/octo/hello", "github.com"), (Repository{"ghe.example", "octo", "hello"}));
  EXPECT_FALSE(ParseRepoName("octo", "github.com").ok());
  EXPECT_FALSE(ParseRepoName("a/b/c/d", "github.com").ok());
  EXPECT_FALSE(ParseRepoName("octo/", "github.com").ok());
}

TEST(NormalizeSCPAddressTest, OnlyTheShortForm) {
  EXPECT_EQ(NormalizeSCPAddress("git@github.com:octo/hello.git"), "ssh://git@github.com/octo/hello.git");
  EXPECT_EQ(NormalizeSCPAddress("https://github.com/octo/hello"), "https://github.com/octo/hello");
  EXPECT_EQ(NormalizeSCPAddress("./a:b"), "./a:b");
  EXPECT_EQ(NormalizeSCPAddress("host:"), "host:");
  EXPECT_EQ(NormalizeSCPAddress("plain"), "plain");
}

TEST(SSHAliasTest, TranslatesAliasesFromTheConfiguration) {
  testsupport::TempDir dir;
  dir.WriteFile("config",
                "# personal\n"
                "Host work gh-*  !gh-skip\n"
                "  HostName github.com\n"
                "Host=pattern\n"
                "  HostName %h.example.org\n"
                "Match host other\n"
                "  HostName wrong.example\n"
                "Host skip\n"
                "  User git\n"
                "Include extra.conf\n");
  dir.WriteFile("extra.conf", "Host skip\n  HostName included.example\n");
  std::vector<std::string> files = {dir.Join("config")};
  EXPECT_EQ(ResolveSSHHostName("work", files), "github.com");
  EXPECT_EQ(ResolveSSHHostName("gh-personal", files), "github.com");
  EXPECT_EQ(ResolveSSHHostName("gh-skip", files), "");
  EXPECT_EQ(ResolveSSHHostName("pattern", files), "pattern.example.org");
  EXPECT_EQ(ResolveSSHHostName("other", files), "");
  EXPECT_EQ(ResolveSSHHostName("nothing", files), "");

  auto ssh = ParseRemoteURL("ssh://git@work/octo/hello.git");
  ASSERT_TRUE(ssh.ok());
  EXPECT_EQ(TranslateSSHAlias(*ssh, files).host, "github.com");
  auto web = ParseRemoteURL("https://work/octo/hello.git");
  EXPECT_EQ(TranslateSSHAlias(*web, files).host, "work");
  EXPECT_EQ(TranslateSSHAlias(*ParseRemoteURL("ssh://git@plain/o/r"), {dir.Join("missing")}).host, "plain");
}

TEST(RemoteURLTest, FormatsTheAddressBackWithItsPathEscaped) {
  auto url = ParseRemoteURL("https://git@ghe.example:8443/o%20x/r+e@1:2.git");
  ASSERT_TRUE(url.ok()) << url.error().Message();
  EXPECT_EQ(url->String(), "https://git@ghe.example:8443/o%20x/r+e@1:2.git");
  auto repo = ParseRepoName(url->String(), "github.com");
  ASSERT_TRUE(repo.ok()) << repo.error().Message();
  EXPECT_EQ(repo->owner, "o x");
}

TEST(SSHAliasTest, IncludeRelativeToTheUserDirectory) {
  testsupport::TempDir home;
  home.WriteFile(".ssh/config", "Include conf.d/*.conf\n");
  home.WriteFile(".ssh/conf.d/a.conf", "Host alias\n  HostName github.com\n");
  const char* old = std::getenv("HOME");
  std::string saved = old ? old : "";
  setenv("HOME", home.path().c_str(), 1);
  EXPECT_EQ(ResolveSSHHostName("alias", {home.Join(".ssh/config")}), "github.com");
  setenv("HOME", saved.c_str(), 1);
}

}  // namespace
}  // namespace vestak::gh
