// The built commands against hostile or unlucky input, run as a user runs
// them against the stand-in GitHub server: broken credentials files,
// tokens with control characters, named pipes where files belong, looping
// SSH includes, answers of the wrong shape, renamed repositories, fit's own
// texts and links.

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "test/standin/fixture.hpp"
#include "test/support/gitrepo.hpp"
#include "test/support/process_helpers.hpp"
#include "test/support/scoped_env.hpp"
#include "test/support/standin_env.hpp"
#include "test/support/tempdir.hpp"

namespace vestak {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;
using testsupport::RunOutput;

constexpr const char* kConfig =
    "license: MIT\nrepository:\n  has_wiki: false\nswatches:\n  - path: .vestak.yml\n    alteration: never\n";

class HostileInputTest : public standin::StandinTest {
 protected:
  /// A clone of the stand-in's repository in `repo` with the configuration
  /// committed.
  void makeClone(const std::string& remote = "") {
    ASSERT_TRUE(testsupport::InitGitRepo(repo.path()));
    ASSERT_TRUE(testsupport::SetRemote(repo.path(), "origin", remote.empty() ? server.remote_url() : remote));
    repo.WriteFile(".vestak.yml", kConfig);
    ASSERT_TRUE(testsupport::CommitAll(repo.path(), "configure"));
  }

  /// Runs vestak in `cwd` (the clone when empty) with the stand-in user's
  /// environment; killed after 30 seconds, so that a hang fails the test.
  RunOutput vestak(const std::vector<std::string>& args, const std::vector<std::string>& extra = {},
                   const std::vector<std::string>& drop = {}, std::string cwd = "") {
    std::vector<std::string> argv = {testsupport::VestakBinary()};
    argv.insert(argv.end(), args.begin(), args.end());
    // To replace a variable, a test names it in `drop` and gives the new value in `extra`;
    // dropping GH_ENTERPRISE_TOKEN alone leaves the hosts file as the source of the token.
    return testsupport::RunCommand(argv, testsupport::StandinUserEnv(server, home, extra, drop),
                                   cwd.empty() ? repo.path() : cwd, std::nullopt, 30);
  }

  // Opening a pipe for reading blocks until someone opens it for writing, and no test does, so a
  // command that opens it in the plain way hangs until it is killed. The parent directory must
  // exist already.
  void makeFifo(const std::string& path) {
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
  }

  testsupport::TempDir home;
  testsupport::TempDir repo;
  // The modes are those of a user with the common umask.
  testsupport::ScopedUmask umask_{022};
};

TEST_F(HostileInputTest, ABrokenHostsFileEndsTheRunWithOneQuietLineAndNeverItsContent) {
  makeClone();
  const std::string secret = "gho_hostsfile_SECRET_4f1e";
  home.WriteFile("gh/hosts.yml", server.host() + ":\n  oauth_token: " + secret + "\n  oauth_token: " + secret +
                                     "\x1b]0;owned\x07\n");
  for (const char* command : {"baste", "alter", "docket"}) {
    SCOPED_TRACE(command);
    RunOutput r = vestak({"--quiet", command}, {}, {"GH_ENTERPRISE_TOKEN"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "vestak: error: reading GitHub CLI configuration: invalid config file \"" +
                         home.Join("gh/hosts.yml") + "\": invalid yaml (line 3, column 3)\n");
    EXPECT_THAT(r.out + r.err, Not(HasSubstr(secret)));
  }
  // Checked once after the loop, so none of the three commands may have sent a request.
  EXPECT_THAT(server.Log(), IsEmpty());
}

TEST_F(HostileInputTest, ATokenWithALineBreakIsRefusedBeforeAnyRequest) {
  makeClone();
  const std::string secret = "standin-token";
  // The first token would add a header line of its own to a request; the second only ends in a
  // carriage return, which must be refused as well and not trimmed off.
  for (const std::string& token : {secret + "\r\nX-Injected: 1", secret + "\r"}) {
    RunOutput r = vestak({"baste"}, {"GH_ENTERPRISE_TOKEN=" + token}, {"GH_ENTERPRISE_TOKEN"});
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, HasSubstr("vestak: error: the GitHub token from GH_ENTERPRISE_TOKEN holds a control "
                                 "character; refusing to send it\n"));
    EXPECT_THAT(r.out + r.err, Not(HasSubstr(secret)));
  }
  // From the hosts file, too.
  home.WriteFile("gh/hosts.yml", server.host() + ":\n  oauth_token: \"" + secret + "\\r\\nX-Injected: 1\"\n");
  // The file holds the line break as escapes inside double quotes, so the control characters
  // appear only once the YAML is decoded; a check of the raw text would miss them.
  RunOutput r = vestak({"baste"}, {}, {"GH_ENTERPRISE_TOKEN"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("holds a control character; refusing to send it"));
  EXPECT_THAT(r.out + r.err, Not(HasSubstr(secret)));
  EXPECT_THAT(server.Log(), IsEmpty());
}

TEST_F(HostileInputTest, ANamedPipeAtTheHostsFileFailsInsteadOfHanging) {
  makeClone();
  home.WriteFile("gh/.keep", "");
  makeFifo(home.Join("gh/hosts.yml"));
  RunOutput r = vestak({"docket"}, {}, {"GH_ENTERPRISE_TOKEN"});
  ASSERT_FALSE(r.timedOut) << "blocked on the named pipe";
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "vestak: error: reading GitHub CLI configuration: \"" + home.Join("gh/hosts.yml") +
                       "\" is not a regular file\n");
}

TEST_F(HostileInputTest, ANamedPipeOrAnIncludeLoopInTheSSHConfigurationDoesNotHoldTheCommand) {
  // An ssh remote through a host alias makes the lookup read ~/.ssh/config.
  makeClone("git@work:octo/hello.git");
  home.WriteFile(".ssh/.keep", "");
  makeFifo(home.Join(".ssh/config"));
  // The alias stays unresolved: a host that is not known, named.
  const std::string unknown = "vestak: error: the remote \"origin\" is on \"work\"";
  RunOutput piped = vestak({"docket"});
  ASSERT_FALSE(piped.timedOut) << "blocked on the named pipe";
  EXPECT_EQ(piped.status, 1) << piped.err;
  EXPECT_THAT(piped.err, HasSubstr(unknown));

  // The pipe has to go first: opening it for writing would block this test, as nothing reads from
  // it. `config` in the new file is a relative name, which SSH looks up in `~/.ssh`, so it is the
  // file itself.
  ASSERT_EQ(::unlink(home.Join(".ssh/config").c_str()), 0);
  // Each read includes itself three times: 3^16 reads without a guard.
  home.WriteFile(".ssh/config", "Include config config config\nHost work\n  HostName github.com\n");
  RunOutput looped = vestak({"docket"});
  ASSERT_FALSE(looped.timedOut) << "the include loop was followed";
  // As for OpenSSH the looping configuration is unusable: the alias stays.
  EXPECT_EQ(looped.status, 1) << looped.err;
  EXPECT_THAT(looped.err, HasSubstr(unknown));

  // The same alias in a configuration without the loop resolves.
  home.WriteFile(".ssh/config", "Host work\n  HostName github.com\n");
  // The counterpart to the two failures: `work` now becomes github.com and the path of the remote
  // gives octo/hello.
  RunOutput plain = vestak({"docket"});
  EXPECT_EQ(plain.status, 0) << plain.err;
  EXPECT_THAT(plain.out, HasSubstr("Repository = octo/hello"));
}

TEST_F(HostileInputTest, AnAnswerOfTheWrongTypeIsAnErrorNotAMatchingSetting) {
  makeClone();
  // The configuration wants false and the server sends the string "yes". A lenient conversion
  // would turn it into a match or a difference; the run has to stop with an error and print no row
  // for has_wiki.
  server.WithModel([](standin::RepoModel& m) { m.repository["has_wiki"] = "yes"; });
  RunOutput r = vestak({"--format", "plain", "baste"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("vestak: error: fetching repo settings: decoding repository: member \"has_wiki\" is "
                               "a string, expected a boolean"));
  EXPECT_THAT(r.out, Not(HasSubstr("has_wiki")));
}

TEST_F(HostileInputTest, ALoginFromTheNetworkCannotAddLinesToFunding) {
  ASSERT_TRUE(testsupport::InitGitRepo(repo.path()));
  ASSERT_TRUE(testsupport::SetRemote(repo.path(), "origin", server.remote_url()));
  repo.WriteFile(".vestak.yml", "license: MIT\nswatches:\n  - path: .vestak.yml\n    alteration: never\n"
                                "  - path: .github/FUNDING.yml\n    alteration: always\n");
  // Put unescaped between quotes, this login would end the string at its own quote and add
  // `custom` as a second key on the next line.
  server.WithModel([](standin::RepoModel& m) { m.login = "octo\"\ncustom: https://evil.example"; });
  RunOutput r = vestak({"--format", "plain", "alter"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string funding = repo.ReadFile(".github/FUNDING.yml");
  EXPECT_THAT(funding, HasSubstr("github: \"octo\\\"\\ncustom: https://evil.example\"\n"));
  EXPECT_THAT(funding, Not(HasSubstr("\ncustom: https")));
  // A separate YAML parser has to accept the file too. This needs yamllint to be installed; the
  // given rules turn on only the check for repeated keys, besides the syntax errors it reports in
  // any case.
  RunOutput lint = testsupport::RunCommand({"yamllint", "-d", "{rules: {key-duplicates: enable}}",
                                            repo.Join(".github/FUNDING.yml")});
  EXPECT_EQ(lint.status, 0) << lint.out << lint.err;
}

TEST_F(HostileInputTest, FitFollowsARenamedRepositoryOnTheSameHost) {
  ASSERT_TRUE(testsupport::InitGitRepo(repo.Join("clone")));
  ASSERT_TRUE(testsupport::SetRemote(repo.Join("clone"), "origin", server.remote_url()));
  // The old address answers with nothing but the redirect, so the description can come only from
  // the new one.
  server.Script("GET", "/repos/octo/hello", {{301, {{"Location", server.api_root() + "repos/octo/renamed"}}, ""}});
  server.Script("GET", "/repos/octo/renamed",
                {{200, {}, R"({"name":"renamed","description":"Moved here","homepage":null})"}});
  RunOutput r = vestak({"--format", "plain", "fit", "clone"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(repo.ReadFile("clone/.vestak.yml"), HasSubstr("description: Moved here\n"));
  auto followed = server.Requests("GET", "/repos/octo/renamed");
  ASSERT_EQ(followed.size(), 1u);
  // The redirect stays on the same host, so the token goes along with it.
  EXPECT_EQ(followed[0].Header("Authorization"), "token " + server.options().token);
}

TEST_F(HostileInputTest, FitTakesALinkToADirectoryAsTheDirectory) {
  ASSERT_EQ(::mkdir(repo.Join("real").c_str(), 0755), 0);
  ASSERT_EQ(::symlink("real", repo.Join("c").c_str()), 0);
  RunOutput r = vestak({"--format", "plain", "fit", "c"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Fitted c with .vestak.yml\n");
  EXPECT_TRUE(repo.Exists("real/.vestak.yml"));
  // The description is the name as typed, as for "c/".
  EXPECT_THAT(repo.ReadFile("real/.vestak.yml"), HasSubstr("description: c\n"));
  // The second run finds the file through the link and refuses to replace it, naming the link and
  // not its target.
  RunOutput again = vestak({"--format", "plain", "fit", "c"});
  EXPECT_EQ(again.status, 1);
  EXPECT_THAT(again.err, HasSubstr(".vestak.yml already exists at c;"));
}

TEST_F(HostileInputTest, FitNeverWritesADescriptionItsLoaderRefuses) {
  // A description typed by the user is an error, found before the directory is made; the one from
  // GitHub further down costs only a warning.
  RunOutput refused = vestak({"--format", "plain", "fit", "new-project", "--description", "bad\ttab"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "vestak: error: repository setting description contains control characters\n");
  EXPECT_FALSE(repo.Exists("new-project")) << "created before the refusal";

  ASSERT_TRUE(testsupport::InitGitRepo(repo.Join("clone")));
  ASSERT_TRUE(testsupport::SetRemote(repo.Join("clone"), "origin", server.remote_url()));
  ASSERT_FALSE(server.Seed({{"repository", {{"description", "red\x1b[31m alert"}, {"homepage", ""}}}}));
  RunOutput r = vestak({"--format", "plain", "fit", "clone"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.err, HasSubstr("warning: leaving out the repository description from GitHub: repository setting "
                               "description contains control characters\n"));
  // In the text checked next, `homepage` directly after `repository:` proves that no description
  // key was written between them.
  std::string written = repo.ReadFile("clone/.vestak.yml");
  // Absent, not empty: a later run must not clear it on GitHub.
  EXPECT_THAT(written, HasSubstr("\nrepository:\n  homepage: \"\"\n  has_wiki:"));
  EXPECT_THAT(written, Not(HasSubstr("\x1b")));
  // The file loads: baste reads it without a configuration error.
  RunOutput baste = vestak({"--format", "plain", "baste"}, {}, {}, repo.Join("clone"));
  EXPECT_THAT(baste.err, Not(HasSubstr("config")));
}

}  // namespace
}  // namespace vestak
