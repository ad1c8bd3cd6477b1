#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/gh/auth.hpp"
#include "internal/gh/errors.hpp"
#include "internal/gh/run_program.hpp"
#include "test/standin/fixture.hpp"

namespace vestak::gh {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;
using standin::Response;

class AuthTest : public standin::StandinEnvTest {};

TEST_F(AuthTest, CheckAuthNeedsAToken) {
  // An Error converts to true when it holds an error, so EXPECT_FALSE means that the check passed.
  EXPECT_FALSE(CheckAuth(server.host()));
  EXPECT_FALSE(CheckAuth(""));  // the default host is the stand-in
  set("GH_ENTERPRISE_TOKEN", std::nullopt);
  // The host passed is empty, but the advice must name the resolved one, or the suggested command
  // would be useless.
  Error err = CheckAuth("");
  EXPECT_EQ(err.Message(), "vestak requires GitHub authentication. No token for the GitHub host \"" + server.host() +
                               "\": set the GH_ENTERPRISE_TOKEN or GITHUB_ENTERPRISE_TOKEN environment variable, or "
                               "run 'gh auth login --hostname " +
                               server.host() + "'");
  EXPECT_THAT(server.Log(), IsEmpty()) << "the token is not sent anywhere";
}

TEST_F(AuthTest, MissingTokenAdviceFitsTheHost) {
  set("GH_ENTERPRISE_TOKEN", std::nullopt);
  set("GH_TOKEN", std::nullopt);
  set("GITHUB_TOKEN", std::nullopt);
  // Host names are compared without regard to case, so both spellings get the advice for the
  // public host.
  for (const char* host : {"github.com", "GitHub.com"}) {
    EXPECT_EQ(CheckAuth(host).Message(),
              "vestak requires GitHub authentication. Set the GH_TOKEN or GITHUB_TOKEN environment variable, or run "
              "'gh auth login'")
        << host;
  }
  // A public-host token is no token for an Enterprise host.
  set("GH_TOKEN", "public-only");
  EXPECT_THAT(CheckAuth("ghe.example").Message(),
              HasSubstr("\"ghe.example\": set the GH_ENTERPRISE_TOKEN or GITHUB_ENTERPRISE_TOKEN environment "
                        "variable, or run 'gh auth login --hostname ghe.example'"));
  EXPECT_FALSE(CheckAuth("github.com"));
}

TEST_F(AuthTest, VerifyAuthReturnsClientAndLogin) {
  auto v = VerifyAuth("");
  ASSERT_TRUE(v.ok()) << v.error().Message();
  EXPECT_EQ(v->login, "octocat");
  ASSERT_NE(v->client, nullptr);
}

TEST_F(AuthTest, RefusedTokenKeepsItsStatus) {
  set("GH_ENTERPRISE_TOKEN", "expired");
  // The outer star yields the client, the inner one the shared pointer in the Result. The
  // temporary Result lives until the end of the statement, long enough for the call.
  auto login = FetchUsername(**NewRESTClient(server.host()));
  ASSERT_FALSE(login.ok());
  ASSERT_NE(login.error().As<HTTPError>(), nullptr);
  EXPECT_EQ(login.error().As<HTTPError>()->status_code, 401);
  auto v = VerifyAuth("");
  ASSERT_FALSE(v.ok());
  EXPECT_THAT(v.error().Message(), ::testing::StartsWith("verifying GitHub authentication: HTTP 401: Bad credentials ("));
  // VerifyAuth puts its own text in front, but As still finds the HTTPError inside, so callers can
  // tell a refused token by its status.
  EXPECT_EQ(v.error().As<HTTPError>()->status_code, 401);
}

TEST_F(AuthTest, FetchUsernameBoundsTheError) {
  server.Script("GET", "/user", {{500, {}, nlohmann::json{{"message", std::string(300, 'a')}}.dump()}});
  auto login = FetchUsername(**NewRESTClient(server.host()));
  ASSERT_FALSE(login.ok());
  // The 300 characters are cut to 256 and marked with "...", and the request URL still follows in
  // full.
  EXPECT_EQ(login.error().Message(), "HTTP 500: " + std::string(256, 'a') + "... (" + server.api_root() + "user)");
}

TEST_F(AuthTest, FetchLicenceReturnsTheBodyUnchanged) {
  // The placeholders and the final line feed must come back as they are; filling them in is not
  // the fetch's work.
  server.WithModel([](standin::RepoModel& m) { m.licences["mit"] = "MIT text\n[year] [fullname]\n"; });
  auto client = *NewRESTClient(server.host());
  auto text = FetchLicence(*client, "mit");
  ASSERT_TRUE(text.ok()) << text.error().Message();
  EXPECT_EQ(*text, "MIT text\n[year] [fullname]\n");
  // A host other than github.com has its REST root under /api/v3, which shows in the logged path.
  EXPECT_EQ(server.Log().back().path, "/api/v3/licenses/mit");
  auto missing = FetchLicence(*client, "no-such-licence");
  ASSERT_FALSE(missing.ok());
  EXPECT_THAT(missing.error().Message(), ::testing::StartsWith("fetching licence \"no-such-licence\": HTTP 404: Not Found"));
  EXPECT_EQ(missing.error().As<HTTPError>()->status_code, 404);
}

TEST_F(AuthTest, FetchLicenceRefusesKeysThatAreNoLicenceIdentifier) {
  auto client = *NewRESTClient(server.host());
  // The key becomes part of the request path. "../user" would reach another endpoint, "mit?x=1"
  // would add a query and "a/b" a path segment. ".." is refused although the dot is an allowed
  // character, so checking characters alone is not enough.
  for (std::string key : {"../user", "mit?x=1", "a/b", "", "..", "mit%2F", "gpl 3"}) {
    auto text = FetchLicence(*client, key);
    ASSERT_FALSE(text.ok()) << key;
    EXPECT_THAT(text.error().Message(), HasSubstr("not a licence identifier")) << key;
  }
  EXPECT_THAT(server.Log(), IsEmpty());
  // An HTTPError proves that the key passed the check and a request was answered.
  EXPECT_TRUE(FetchLicence(*client, "Apache-2.0").error().Is<HTTPError>());  // allowed, unknown to the stand-in
  EXPECT_TRUE(FetchLicence(*client, "GPL-2.0+").error().Is<HTTPError>());
}

TEST_F(AuthTest, ReplaceableFactoryIsUsedByEveryCaller) {
  // The factory is a global shared by the tests, so its value is kept for restoring.
  auto saved = restClientFactory;
  std::vector<std::string> hosts;
  restClientFactory = [&](const std::string& host) -> Result<std::shared_ptr<RESTClient>> {
    hosts.push_back(host);
    return Error::New("no client today");
  };
  auto v = VerifyAuth("");
  // Restored before the first assertion: a failing ASSERT returns at once and would leave a
  // factory that refers to the local vector after its end.
  restClientFactory = saved;
  ASSERT_FALSE(v.ok());
  EXPECT_EQ(v.error().Message(), "creating GitHub API client: no client today");
  // One entry shows that the factory ran once, and that it got the resolved host although
  // VerifyAuth was given an empty one.
  EXPECT_THAT(hosts, ElementsAre(server.host()));
}

class CredentialsTest : public standin::StandinEnvTest {
 protected:
  void SetUp() override {
    // The base set-up has to come first, since its environment is what the next line takes away.
    // Lookups then fall through to the hosts file.
    StandinEnvTest::SetUp();
    for (const char* name : {"GH_ENTERPRISE_TOKEN", "GH_HOST"}) set(name, std::nullopt);
  }
  // Writes to the place the lookup uses until a test moves the configuration directory.
  void writeHosts(const std::string& text) { home.WriteFile(".config/gh/hosts.yml", text); }
};

TEST_F(CredentialsTest, HostsFileGivesTheTokenOfItsHost) {
  writeHosts("github.com:\n    user: octocat\n    oauth_token: gho_fromfile\n    git_protocol: https\n"
             "ghe.example:\n    oauth_token: ghe_token\n");
  EXPECT_EQ(LookupToken("github.com").value, "gho_fromfile");
  EXPECT_EQ(LookupToken("github.com").source, "oauth_token");
  // The file says "ghe.example"; the lookup ignores case.
  EXPECT_EQ(LookupToken("GHE.example").value, "ghe_token");
  // A host not in the file gets an empty value, not the token of another host.
  EXPECT_EQ(LookupToken("other.example").value, "");
}

TEST_F(CredentialsTest, EnvironmentWinsPerHostKind) {
  writeHosts("github.com:\n    oauth_token: gho_fromfile\nghe.example:\n    oauth_token: ghe_fromfile\n");
  set("GITHUB_TOKEN", "second");
  // The variables are set from the weakest to the strongest, so each step shows one overriding the
  // last: GITHUB_TOKEN beats the file, then GH_TOKEN beats GITHUB_TOKEN.
  EXPECT_EQ(LookupToken("github.com").value, "second");
  set("GH_TOKEN", "first");
  EXPECT_EQ(LookupToken("github.com").value, "first");
  EXPECT_EQ(LookupToken("github.com").source, "GH_TOKEN");
  EXPECT_EQ(LookupToken("ghe.example").value, "ghe_fromfile") << "public-host variables are not for other hosts";
  set("GITHUB_ENTERPRISE_TOKEN", "ent2");
  EXPECT_EQ(LookupToken("ghe.example").value, "ent2");
  set("GH_ENTERPRISE_TOKEN", "ent1");
  EXPECT_EQ(LookupToken("ghe.example").value, "ent1");
  // The separation works both ways: the enterprise variables set above do not touch the public
  // host.
  EXPECT_EQ(LookupToken("github.com").value, "first");
}

TEST_F(CredentialsTest, ConfigDirectoryOrder) {
  set("GH_CONFIG_DIR", std::nullopt);
  EXPECT_EQ(ConfigDir(), home.path() + "/.config/gh");
  set("XDG_CONFIG_HOME", home.Join("xdg"));
  // XDG_CONFIG_HOME is shared by many programs, so "gh" is appended to it; GH_CONFIG_DIR below is
  // taken as it stands and wins over it.
  EXPECT_EQ(ConfigDir(), home.path() + "/xdg/gh");
  home.WriteFile("xdg/gh/hosts.yml", "github.com:\n    oauth_token: from_xdg\n");
  EXPECT_EQ(LookupToken("github.com").value, "from_xdg");
  set("GH_CONFIG_DIR", home.Join("explicit"));
  EXPECT_EQ(ConfigDir(), home.path() + "/explicit");
}

TEST_F(CredentialsTest, DefaultAndKnownHosts) {
  EXPECT_EQ(DefaultHost(), "github.com");
  // The default host is a fallback and does not count as known while nothing is configured for it.
  EXPECT_THAT(KnownHosts(), IsEmpty());
  writeHosts("ghe.example:\n    oauth_token: t\nghe2.example:\n    oauth_token: u\n");
  EXPECT_EQ(DefaultHost(), "ghe.example");
  EXPECT_THAT(KnownHosts(), ElementsAre("ghe.example", "ghe2.example"));
  writeHosts("ghe.example:\n    oauth_token: t\ngithub.com:\n    oauth_token: u\n");
  // The public host wins although the file lists it second; in the file above, without it, the
  // first entry was the default.
  EXPECT_EQ(DefaultHost(), "github.com");
  set("GH_HOST", "127.0.0.1:9");
  set("GH_TOKEN", "x");
  EXPECT_EQ(DefaultHost(), "127.0.0.1:9");
  // The host from GH_HOST leads, followed by github.com ahead of ghe.example, which is not the
  // order of the file.
  EXPECT_THAT(KnownHosts(), ElementsAre("127.0.0.1:9", "github.com", "ghe.example"));
  EXPECT_EQ(ResolveHost(""), "127.0.0.1:9");
  EXPECT_EQ(ResolveHost("ghe.example"), "ghe.example");
}

TEST_F(CredentialsTest, APIRoots) {
  // The public host has an API host of its own, while other hosts serve both APIs under a path on
  // the same name and keep their port.
  EXPECT_EQ(RESTRoot("github.com"), "https://api.github.com/");
  EXPECT_EQ(GraphQLURL("GitHub.com"), "https://api.github.com/graphql");
  EXPECT_EQ(RESTRoot("127.0.0.1:8443"), "https://127.0.0.1:8443/api/v3/");
  EXPECT_EQ(GraphQLURL("ghe.example"), "https://ghe.example/api/graphql");
  EXPECT_FALSE(ValidateHost("ghe.example:8443"));
  // The host goes into URLs and a suggested command line. "a@b" would change which host a URL
  // addresses, "-a" could be taken for an option, "a:b" has no numeric port and "a:123456" has too
  // many digits. A bracketed IPv6 address is refused as well.
  for (std::string bad : {"", "a/b", "a@b", "a:b", "a:123456", "-a", "a b", "a?b", "[::1]"}) {
    EXPECT_TRUE(ValidateHost(bad)) << bad;
  }
}

TEST_F(CredentialsTest, SameTokenAsTheGitHubCLI) {
  // The comparison needs the real program, so the test is skipped on a machine without it.
  if (!runProgram({"gh", "--version"}).ok()) GTEST_SKIP() << "gh is not installed";
  writeHosts("github.com:\n    user: octocat\n    oauth_token: gho_handwritten123\n    git_protocol: https\n");
  auto theirs = runProgram({"gh", "auth", "token", "--hostname", "github.com"});
  ASSERT_TRUE(theirs.ok()) << theirs.error().Message();
  std::string want = *theirs;
  while (!want.empty() && (want.back() == '\n' || want.back() == '\r')) want.pop_back();
  EXPECT_EQ(want, "gho_handwritten123");
  EXPECT_EQ(LookupToken("github.com").value, want);
  set("GH_TOKEN", "from_env");
  auto theirsWithEnv = runProgram({"gh", "auth", "token", "--hostname", "github.com"});
  ASSERT_TRUE(theirsWithEnv.ok()) << theirsWithEnv.error().Message();
  // The program ends its answer with a line feed, which is compared here instead of being stripped
  // as above.
  EXPECT_EQ(*theirsWithEnv, "from_env\n");
  EXPECT_EQ(LookupToken("github.com").value, "from_env");
}

TEST_F(CredentialsTest, AskTheGitHubCLIForLoginsKeptElsewhere) {
  // A stand-in `gh` on the search path answers for logins it keeps itself.
  home.WriteFile("bin/gh", "#!/bin/sh\n[ \"$1 $2 $3 $4\" = \"auth token --hostname ghe.example\" ] && echo keyring_token && exit 0\nexit 1\n");
  // A script without the execute bit would not be run from the search path.
  ASSERT_EQ(chmod(home.Join("bin/gh").c_str(), 0755), 0);
  set("PATH", home.Join("bin") + ":/usr/bin:/bin");
  // No variable and no hosts file names this host, so the lookup comes to asking the program, and
  // the source says so.
  Token t = LookupToken("ghe.example");
  EXPECT_EQ(t.value, "keyring_token");
  EXPECT_EQ(t.source, "keyring");
  // For other hosts the script exits with 1, which counts as no login.
  EXPECT_EQ(LookupToken("other.example").value, "");
}

TEST_F(CredentialsTest, AHostsFileThatCannotBeReadFailsTheLookupWithOneQuietLine) {
  const std::string secret = "gho_SECRET_in_a_broken_file";
  // Six hundred open brackets nest far deeper than a hosts file needs; the lookup must answer with
  // an error instead of following them all.
  std::string deep = "github.com:\n  oauth_token: " + secret + "\n  x: " + std::string(600, '[') + "\n";
  struct Case {
    const char* name;
    std::string text;
    std::string why;
  };
  const std::vector<Case> cases = {
      {"duplicate key", "github.com:\n  oauth_token: " + secret + "\n  oauth_token: again\n",
       "invalid yaml (line 3, column 3)"},
      {"terminal controls", "github.com:\n  oauth_token: " + secret + "\r\x1b[2J\n", "invalid yaml (line 3, column 1)"},
      {"bad indentation", "github.com:\n  oauth_token: " + secret + "\n bad: x\n", "invalid yaml (line 3, column 2)"},
      {"too deep", deep, "invalid yaml (line 3, column "},
      {"not a mapping", "- " + secret + "\n", "invalid format"},
  };
  const std::string file = home.Join(".config/gh/hosts.yml");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeHosts(c.text);
    set("GH_TOKEN", "from_env");
    ::testing::internal::CaptureStderr();
    // GH_TOKEN is set and would normally win. The broken file still fails the lookup, so the user
    // learns of it instead of getting a token from elsewhere.
    Token t = LookupToken("github.com");
    Error auth = CheckAuth("github.com");
    std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed, "") << "the YAML library wrote to standard error";
    EXPECT_EQ(t.value, "");
    ASSERT_TRUE(t.error);
    EXPECT_THAT(t.error.Message(),
                StartsWith("reading GitHub CLI configuration: invalid config file \"" + file + "\": " + c.why));
    // Each file contains the secret, so an error that quoted the offending text would show it.
    EXPECT_THAT(t.error.Message(), Not(HasSubstr(secret)));
    EXPECT_THAT(t.error.Message(), Not(HasSubstr("\n")));
    EXPECT_EQ(auth.Message(), t.error.Message());
    set("GH_TOKEN", std::nullopt);
  }
}

TEST_F(CredentialsTest, AHostsFileThatIsNoRegularFileFailsWithoutBlocking) {
  const std::string dir = home.Join(".config/gh");
  // Creates the directory, which mkfifo does not do by itself.
  home.WriteFile(".config/gh/keep", "");
  // Opening a FIFO for reading normally waits for a writer, and none ever comes here, so a plain
  // open would hang the test.
  ASSERT_EQ(::mkfifo((dir + "/hosts.yml").c_str(), 0600), 0);
  Token t = LookupToken("github.com");
  ASSERT_TRUE(t.error);
  EXPECT_EQ(t.error.Message(), "reading GitHub CLI configuration: \"" + dir + "/hosts.yml\" is not a regular file");
  // A missing file is no error: it holds no hosts.
  ASSERT_EQ(::unlink((dir + "/hosts.yml").c_str()), 0);
  EXPECT_FALSE(LookupToken("github.com").error);
}

TEST_F(CredentialsTest, ATokenWithAControlCharacterIsRefusedNamingItsSource) {
  const std::string secret = "gho_CRLF_secret";
  // The backslash is doubled for C++ only. YAML reads \r inside double quotes as a carriage
  // return, so the file is valid and the token ends in a control character.
  writeHosts("ghe.example:\n  oauth_token: \"" + secret + "\\r\"\n");
  Token fromFile = LookupToken("ghe.example");
  ASSERT_TRUE(fromFile.error);
  EXPECT_EQ(fromFile.error.Message(), "the GitHub token from \"" + home.Join(".config/gh/hosts.yml") +
                                          "\" holds a control character; refusing to send it");
  set("GH_TOKEN", secret + "\r\nX-Injected: 1");
  // Sent as it is, the line break in this value would end the header and start a second one.
  Token fromEnv = LookupToken("github.com");
  ASSERT_TRUE(fromEnv.error);
  EXPECT_EQ(fromEnv.error.Message(), "the GitHub token from GH_TOKEN holds a control character; refusing to send it");
  EXPECT_EQ(CheckAuth("github.com").Message(), fromEnv.error.Message());
  // The factory makes its own lookup, so it must refuse the token even when CheckAuth was not
  // called first.
  auto client = NewRESTClient("github.com");
  ASSERT_FALSE(client.ok()) << "a client was made with the token";
  EXPECT_THAT(client.error().Message(), Not(HasSubstr(secret)));
  set("GH_TOKEN", std::nullopt);

  // `gh auth token` ends its answer with a line feed; a carriage return
  // before it is part of the token.
  home.WriteFile("bin/gh", "#!/bin/sh\nprintf '" + secret + "\\r\\n'\n");
  ASSERT_EQ(chmod(home.Join("bin/gh").c_str(), 0755), 0);
  set("PATH", home.Join("bin") + ":/usr/bin:/bin");
  Token fromProgram = LookupToken("other.example");
  ASSERT_TRUE(fromProgram.error);
  EXPECT_EQ(fromProgram.error.Message(),
            "the GitHub token from gh auth token holds a control character; refusing to send it");
  home.WriteFile("bin/gh", "#!/bin/sh\necho " + secret + "\n");
  // With the line feed alone the same answer is accepted, so it was the carriage return that
  // caused the refusal.
  EXPECT_EQ(LookupToken("other.example").value, secret);
}

}  // namespace
}  // namespace vestak::gh
