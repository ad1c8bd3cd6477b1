// The git children of a run, end to end: what they inherit, what they
// trust, and where the wiki's git may be sent. No git wrapper is on PATH:
// the real git runs as vestak starts it.

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "test/standin/fixture.hpp"
#include "test/support/gitrepo.hpp"
#include "test/support/hostile_proxy.hpp"
#include "test/support/process_helpers.hpp"
#include "test/support/standin_env.hpp"
#include "test/support/tempdir.hpp"

namespace vestak {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using testsupport::RunOutput;

// Starts vestak on a committed clone with a wiki and judges its git children from outside, by a
// system call trace, by the request lines a proxy saw, and by vestak's own output. This
// configuration names Home.md but not Guide.md, a page that exists only in the wiki, so an import
// of Guide.md is the sign that the wiki was really read. SetUp puts the configuration, the commit
// and both pages in place, and userEnv() keeps the temporary files in a directory the test owns.
// Conditions such as a redirect or a failing wiki are set up before the run.
constexpr const char* kWikiConfig =
    "repository:\n  has_wiki: true\nswatches:\n  - path: .vestak.yml\n    alteration: never\n"
    "  - path: wiki/Home.md\n    alteration: first-fit\n  - path: .github/workflows/vestak-wiki.yml\n"
    "    alteration: always\n";

// Returns the bytes unchanged, or an empty string if the file cannot be opened.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

class GitPolicyTest : public standin::StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    // A failed ASSERT in the base SetUp leaves only that function, so it must be checked here
    // before the server is used.
    if (HasFatalFailure()) return;
    ASSERT_TRUE(testsupport::InitGitRepo(repo.path()));
    ASSERT_TRUE(testsupport::SetRemote(repo.path(), "origin", server.remote_url()));
    repo.WriteFile(".vestak.yml", kWikiConfig);
    ASSERT_TRUE(testsupport::CommitAll(repo.path(), "configure"));
    ASSERT_TRUE(server.wiki_git().Commit("octo", "hello", {{"Home.md", "# Home\n"}, {"Guide.md", "guide\n"}}).ok());
  }
  // The stand-in's user, whose binary keeps its temporaries below the test's.
  std::vector<std::string> userEnv(const std::vector<std::string>& extra = {},
                                   const std::vector<std::string>& drop = {}) {
    std::vector<std::string> all = {"TMPDIR=" + scratch.path()};
    all.insert(all.end(), extra.begin(), extra.end());
    return testsupport::StandinUserEnv(server, home, all, drop);
  }

  testsupport::TempDir home, repo, scratch;
};

TEST_F(GitPolicyTest, AWikiBehindTheHostsOwnAuthorityIsReadWithOnlySSLCertFile) {
  RunOutput baste = testsupport::RunBinary({"baste"}, userEnv(), repo.path());
  EXPECT_EQ(baste.status, 0) << baste.err;
  // This line can appear only if git accepted the server's certificate, and SSL_CERT_FILE is the
  // one setting the test's name allows for that.
  EXPECT_THAT(baste.out, HasSubstr("wiki/Guide.md: would import"));
  EXPECT_THAT(baste.out, Not(HasSubstr("could not read the wiki")));
}

// Every execve of a git (and of git's own helpers) with its environment.
struct Exec {
  // The whole trace line is kept because it holds the arguments and the environment, and both are
  // searched later.
  std::string line;
  bool git = false;
};

std::vector<Exec> Execs(const std::string& trace) {
  std::vector<Exec> out;
  std::istringstream in(trace);
  for (std::string line; std::getline(in, line);) {
    // execve(" is 8 characters long, so the program's path starts at at + 8 and runs to the next
    // quote. Lines without this text, such as those for signals, are skipped.
    size_t at = line.find("execve(\"");
    if (at == std::string::npos) continue;
    std::string program = line.substr(at + 8, line.find('"', at + 8) - at - 8);
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole name is kept.
    std::string base = program.substr(program.rfind('/') + 1);
    // rfind with position 0 tests for a prefix: /usr/bin/git gives "git", and a helper such as
    // git-remote-https counts through "git-".
    out.push_back({line, base == "git" || base.rfind("git-", 0) == 0});
  }
  return out;
}

TEST_F(GitPolicyTest, NoGitChildInheritsATokenOrAnAskpassHelper) {
  if (testsupport::RunCommand({"strace", "-V"}).status != 0) GTEST_SKIP() << "strace is not installed";
  const std::string trace = scratch.Join("trace");
  // -f follows the child processes, -v prints each environment in full, and -s 4096 keeps strace
  // from cutting strings at its short default, which could hide a leaked value. -o keeps the trace
  // apart from vestak's own output.
  std::vector<std::string> argv = {"strace", "-f", "-qq", "-e", "trace=execve", "-v", "-s", "4096", "-o", trace,
                                   testsupport::VestakBinary(), "alter", "--adopt-wiki"};
  // Every planted value contains "leaked", so one search finds any of them, whatever variable it
  // is passed in.
  RunOutput alter = testsupport::RunCommand(
      argv,
      userEnv({"GH_TOKEN=leaked-gh", "GITHUB_TOKEN=leaked-github", "GITHUB_ENTERPRISE_TOKEN=leaked-enterprise",
               "GIT_ASKPASS=/bin/leaked-askpass", "SSH_ASKPASS=/bin/leaked-ssh-askpass", "SSH_AUTH_SOCK=/tmp/leaked"}),
      repo.path());
  ASSERT_EQ(alter.status, 0) << alter.out << alter.err;
  // The imported page proves that the wiki was cloned during the traced run.
  EXPECT_EQ(repo.ReadFile("wiki/Guide.md"), "guide\n");

  std::vector<std::string> gits;
  for (const Exec& e : Execs(Slurp(trace))) {
    if (!e.git) continue;
    gits.push_back(e.line);
    // The token the user really has carries no "leaked" mark, so it is searched for by its
    // variable name and by its value.
    for (const char* leaked : {"leaked", "GH_ENTERPRISE_TOKEN=", "standin-token"}) {
      EXPECT_THAT(e.line, Not(HasSubstr(leaked))) << e.line;
    }
  }
  // The repository context, the wiki's clone and the import's metadata
  // read were all among them.
  auto has = [&](const std::string& text) {
    // Without these lookups the loop above would also pass on a trace with no git in it. The
    // searched texts follow strace's way of printing arguments, quoted and separated by commas.
    for (const auto& g : gits) {
      if (g.find(text) != std::string::npos) return true;
    }
    return false;
  };
  EXPECT_TRUE(has("\"remote\", \"-v\"")) << gits.size();
  EXPECT_TRUE(has("\"clone\", \"--bare\""));
  EXPECT_TRUE(has("\"--absolute-git-dir\""));
}

TEST_F(GitPolicyTest, TheWikiIsNeverReadFromAnotherHostARedirectPointsAt) {
  // The project's host answers its wiki with a redirect to another port,
  // where a readable wiki waits and whose authority the run also trusts.
  const std::string elsewhere = "https://" + server.host() + "/octo/hello.wiki.git/info/refs?service=git-upload-pack";
  testsupport::HostileProxy proxy(server.port(), [&](const std::string& line) {
    testsupport::ProxyAction action;
    // Only requests for the wiki get the redirect; other lines return an action left at its
    // defaults.
    if (line.rfind("GET /octo/hello.wiki.git/", 0) == 0) {
      action.answer = "HTTP/1.1 301 Moved Permanently\r\nLocation: " + elsewhere + "\r\nContent-Length: 0\r\n\r\n";
    }
    return action;
  });
  const std::string proxyCA = home.Join("proxy-ca.pem");
  ASSERT_TRUE(proxy.Start(proxyCA));
  const std::string both = home.Join("both-ca.pem");
  // With both authorities in one file, TLS to the redirect's target would succeed, so a
  // certificate cannot be what keeps the wiki unread. The temporary stream closes at the end of
  // the statement, and the file is complete before the run.
  std::ofstream(both) << Slurp(proxyCA) << Slurp(server.ca_file());
  // SetUp has already added origin, so its address is changed here and not added again.
  ASSERT_EQ(testsupport::RunGit(repo.path(), {"remote", "set-url", "origin", "https://" + proxy.host() + "/octo/hello.git"})
                .status,
            0);

  RunOutput baste = testsupport::RunBinary(
      {"baste"}, userEnv({"GH_HOST=" + proxy.host(), "SSL_CERT_FILE=" + both}, {"GH_HOST", "SSL_CERT_FILE"}), repo.path());
  EXPECT_EQ(baste.status, 1) << baste.err;
  // Shows that git did ask the proxy for the wiki and received the redirect; otherwise a run that
  // never tried would pass too.
  EXPECT_THAT(proxy.Lines(), Contains(HasSubstr("GET /octo/hello.wiki.git/info/refs")));
  EXPECT_THAT(baste.out, Not(HasSubstr("would import")));
  EXPECT_THAT(baste.err, HasSubstr("vestak: error: wiki is not ready"));
  EXPECT_THAT(baste.err, HasSubstr("Vestak could not read the wiki. Other changes will wait until it is ready."));
}

TEST_F(GitPolicyTest, WithVerboseAnUnreadableWikiAlsoShowsGitsOwnCauseOnOneLine) {
  server.wiki_git().SetFailure(503);
  struct Case {
    std::vector<std::string> args;
    bool shown;
  };
  // The general message is expected in all cases, git's own cause only with --verbose, for the
  // preview and for the applying command alike.
  const Case cases[] = {
      {{"baste"}, false},
      {{"--verbose", "baste"}, true},
      {{"--verbose", "alter"}, true},
  };
  for (const Case& c : cases) {
    RunOutput r = testsupport::RunBinary(c.args, userEnv(), repo.path());
    const std::string all = r.out + r.err;
    EXPECT_THAT(all, HasSubstr("Vestak could not read the wiki.")) << c.args.back();
    size_t at = all.find("Git reported: \"");
    EXPECT_EQ(at != std::string::npos, c.shown) << all;
    if (at == std::string::npos) continue;
    // Cuts the text at the first newline. If git's message held an unescaped line break, the piece
    // would not end with the closing quote checked below.
    std::string line = all.substr(at, all.find('\n', at) - at);
    // Git's own words, every line of them, escaped onto one.
    EXPECT_THAT(line, HasSubstr("503")) << line;
    EXPECT_EQ(line.back(), '"') << line;
  }
}

}  // namespace
}  // namespace vestak
