// `vestak docket` run as a user runs it, against the stand-in GitHub server
// over HTTPS, in a real git working tree whose origin points at it.

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "test/standin/fixture.hpp"
#include "test/support/gitrepo.hpp"
#include "test/support/process_helpers.hpp"
#include "test/support/standin_env.hpp"
#include "test/support/tempdir.hpp"

namespace vestak {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using testsupport::RunOutput;

class DocketTest : public testsupport::StandinCloneTest {
 protected:
  /// The environment of a user logged in to the stand-in, with `extra`
  /// added and the variables named in `drop` left out.
  std::vector<std::string> env(std::vector<std::string> extra = {}, std::vector<std::string> drop = {}) {
    return testsupport::StandinUserEnv(server, home, extra, drop);
  }

  RunOutput docket(const std::vector<std::string>& e, const std::string& dir = "") {
    // An empty `dir` means the clone; a test that needs to be outside a repository passes its own
    // directory.
    return testsupport::RunBinary({"--format", "plain", "docket"}, e, dir.empty() ? repo.path() : dir);
  }

  static std::string rows(const std::string& user, const std::string& repository, const std::string& auth) {
    // Values start in the 17th column: each label is padded to 16 characters, so "user:" takes 11
    // spaces and "repository:" takes 5.
    return "user:           " + user + "\nrepository:     " + repository + "\nauth:           " + auth + "\n";
  }

};

TEST_F(DocketTest, ShowsTheLoginAndRepository) {
  RunOutput r = docket(env());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, rows("octocat", "octo/hello", "authenticated"));
  EXPECT_EQ(r.err, "");
  auto log = server.Log();
  // This must be an ASSERT, since log[0] below would be out of range on an empty log.
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].method, "GET");
  EXPECT_EQ(log[0].path, "/api/v3/user");
  EXPECT_EQ(log[0].Header("Authorization"), "token standin-token");
}

TEST_F(DocketTest, ReportDocumentCarriesTheRepositoryAsContext) {
  // Calls RunBinary itself because docket() adds `--format plain`, which would replace the report
  // document checked here.
  RunOutput r = testsupport::RunBinary({"docket"}, env(), repo.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, StartsWith("vestak docket - octo/hello\n"));
  EXPECT_THAT(r.out, HasSubstr("User = octocat"));
  EXPECT_THAT(r.out, HasSubstr("Authentication = authenticated"));
  EXPECT_THAT(r.out, HasSubstr("3 unchanged"));
}

TEST_F(DocketTest, NoTokenIsNotAuthenticatedAndNoFailure) {
  RunOutput r = docket(env({}, {"GH_ENTERPRISE_TOKEN"}));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, rows("(none)", "octo/hello", "not authenticated"));
  // With no token there is nothing to verify, so the run must not contact the server at all.
  EXPECT_THAT(server.Log(), IsEmpty());
}

TEST_F(DocketTest, OutsideARepositoryWithoutATokenShowsNone) {
  testsupport::TempDir elsewhere;
  // Both sources are gone here: the working directory is no clone and the environment has no
  // token, so two rows fall back to "(none)".
  RunOutput r = docket(env({}, {"GH_ENTERPRISE_TOKEN"}), elsewhere.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, rows("(none)", "(none)", "not authenticated"));
}

TEST_F(DocketTest, RefusedTokenKeepsTheRepositoryRow) {
  // The variable is dropped and given again, which leaves "expired" as the token that is sent.
  RunOutput r = docket(env({"GH_ENTERPRISE_TOKEN=expired"}, {"GH_ENTERPRISE_TOKEN"}));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, rows("(none)", "octo/hello", "not authenticated"));
  // One logged request shows that the token was tried and refused. Without this check the output
  // would be the same as in the run that has no token.
  ASSERT_EQ(server.Log().size(), 1u);
}

TEST_F(DocketTest, ServerErrorFailsWithABoundedErrorLine) {
  // Tests three treatments at once: a first line longer than the limit, a line break, and an
  // escape character in the second line.
  std::string message = std::string(300, 'x') + "\nsecond line\x1b[2J";
  // dump() escapes the newline and the escape character inside the JSON string, so the body is
  // valid JSON and the client gets the raw characters back when it parses it.
  server.Script("GET", "/user", {{500, {}, nlohmann::json{{"message", message}}.dump()}});
  RunOutput r = docket(env());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  // Of the 300 x's 256 are kept and "..." marks the cut; the newline turns into ": " and the
  // escape character into a space, so "line\x1b[2J" ends as "line [2J" and the error stays on one
  // line.
  EXPECT_EQ(r.err, "vestak: error: HTTP 500: " + std::string(256, 'x') + "...: second line [2J (" + server.api_root() +
                       "user)\n");
}

TEST_F(DocketTest, TLSNeedsTheStandInCA) {
  RunOutput r = docket(env({}, {"SSL_CERT_FILE"}));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_THAT(r.err, StartsWith("vestak: error: GET \"" + server.api_root() + "user\": TLS error: "));
  // Must be checked before the second run below, which does reach the server. The log is empty
  // because the TLS handshake fails before a request can be sent.
  EXPECT_THAT(server.Log(), IsEmpty());
  // The same command with the variable in place succeeds, so the failure above came from the
  // missing authority and not from an unreachable server.
  RunOutput ok = docket(env());
  EXPECT_EQ(ok.status, 0) << ok.err;
}

TEST_F(DocketTest, HostsFileGivesTheToken) {
  // The token variable is dropped for the run below, so this file is the only place the token can
  // come from.
  home.WriteFile("gh/hosts.yml", server.host() + ":\n    user: octocat\n    oauth_token: " + server.options().token +
                                     "\n    git_protocol: https\n");
  RunOutput r = docket(env({}, {"GH_ENTERPRISE_TOKEN"}));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, rows("octocat", "octo/hello", "authenticated"));
}

// A hand-written hosts.yml: vestak sends the token the GitHub CLI itself
// reads from it, and the public host's variables are not for this host.
TEST_F(DocketTest, SameTokenAsTheGitHubCLIFromAHandWrittenHostsFile) {
  RunOutput probe = testsupport::RunCommand({"gh", "--version"}, testsupport::MinimalEnv());
  if (probe.status != 0) GTEST_SKIP() << "gh is not installed";
  home.WriteFile("gh/hosts.yml", "github.com:\n    user: someone\n    oauth_token: gho_public_only\n" + server.host() +
                                     ":\n    user: octocat\n    oauth_token: " + server.options().token +
                                     "\n    git_protocol: https\n");
  auto userEnv = env({"GH_TOKEN=gho_from_environment"}, {"GH_ENTERPRISE_TOKEN"});
  // Both programs get the same environment and the same file, so gh's answer can serve as the
  // expected value for the header vestak sends.
  RunOutput theirs = testsupport::RunCommand({"gh", "auth", "token", "--hostname", server.host()}, userEnv);
  ASSERT_EQ(theirs.status, 0) << theirs.err;
  EXPECT_EQ(theirs.out, server.options().token + "\n");
  RunOutput r = docket(userEnv);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, rows("octocat", "octo/hello", "authenticated"));
  auto log = server.Log();
  ASSERT_EQ(log.size(), 1u);
  // gh ends the token with a newline, which the header does not have; the substr cuts that last
  // character.
  EXPECT_EQ(log[0].Header("Authorization"), "token " + theirs.out.substr(0, theirs.out.size() - 1));
}

TEST_F(DocketTest, ControlCharactersFromGitHubAreEscaped) {
  // The escape character must come out as the four visible characters \x1b, unlike in the error
  // line of the HTTP 500 test, where it becomes a space.
  server.WithModel([](standin::RepoModel& m) { m.login = "evil\x1b[31mred"; });
  RunOutput r = docket(env());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, rows("evil\\x1b[31mred", "octo/hello", "authenticated"));
}

// A file that cannot be opened gives an empty string and no error, which the polling loop below
// relies on while the state file does not exist yet.
std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The stand-in as a program: started with a state file, it serves docket
// and ends cleanly (status 0: no refused request) when asked to.
TEST(StandinProgramTest, ServesDocketAndReportsItsState) {
  testsupport::TempDir dir;
  ASSERT_TRUE(testsupport::InitGitRepo(dir.Join("repo")));
  std::string state_file = dir.Join("state.json");
  RunOutput server_run;
  // RunCommand returns when the program has ended, so it needs its own thread. That thread writes
  // server_run, which may be read only after join().
  std::thread server([&] {
    server_run = testsupport::RunCommand({VESTAK_STANDIN_PATH, "--state-file", state_file, "--owner", "team",
                                          "--repo", "tool", "--login", "robot", "--token", "t0ken", "--exit-after", "60"});
  });
  nlohmann::json state;
  // Waits up to 500 times 10 ms, about five seconds. Parsing without exceptions turns a missing or
  // half-written file into a discarded value, so the loop goes on until a whole object can be
  // read.
  for (int i = 0; i < 500 && state.is_null(); i++) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    auto parsed = nlohmann::json::parse(readFile(state_file), nullptr, false);
    if (!parsed.is_discarded() && parsed.is_object()) state = parsed;
  }
  ASSERT_TRUE(state.is_object()) << "no state file";
  ASSERT_TRUE(testsupport::SetRemote(dir.Join("repo"), "origin", state["remote_url"].get<std::string>()));
  RunOutput r = testsupport::RunBinary(
      {"--format", "plain", "docket"},
      testsupport::MinimalEnv({"HOME=" + dir.path(), "GH_CONFIG_DIR=" + dir.Join("gh"),
                               "GH_HOST=" + state["host"].get<std::string>(), "GH_ENTERPRISE_TOKEN=t0ken",
                               "SSL_CERT_FILE=" + state["ca_file"].get<std::string>()}),
      dir.Join("repo"));
  // The signal must come before join(), which otherwise waits for a program that is still serving.
  // The checks on both processes follow once the server has ended.
  kill(pid_t(state["pid"].get<int>()), SIGTERM);
  server.join();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "user:           robot\nrepository:     team/tool\nauth:           authenticated\n");
  EXPECT_EQ(server_run.status, 0) << server_run.err;
  EXPECT_THAT(server_run.out, HasSubstr("\"api_root\":\"https://" + state["host"].get<std::string>() + "/api/v3/\""));
}

// libcurl, or a library it brings, that cannot be loaded stops the run as
// the dynamic loader would, naming that library, before any request.
TEST_F(DocketTest, AnHttpsLibraryThatCannotBeLoadedIsNamed) {
  // Each pass puts a fake library in a fresh directory that LD_LIBRARY_PATH makes the loader
  // search ahead of the system's own.
  for (const std::string library : {"libcurl.so.4", "librtmp.so.1"}) {
    testsupport::TempDir libs;
    libs.WriteFile(library, "not a shared library\n");
    RunOutput r = docket(env({"LD_LIBRARY_PATH=" + libs.path()}));
    EXPECT_EQ(r.status, 127) << library << ": " << r.err;
    // The fake file holds 21 bytes, less than an ELF header, hence the loader's wording "file too
    // short".
    EXPECT_EQ(r.err, "vestak: error while loading shared libraries: " + libs.Join(library) + ": file too short\n")
        << library;
    EXPECT_EQ(r.out, "") << library;
    EXPECT_THAT(server.Log(), IsEmpty()) << library;
  }
}

}  // namespace
}  // namespace vestak
