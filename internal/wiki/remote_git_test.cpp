/*
 * Tests the confined git from the outside, with shell scripts standing in for git, and the
 * classification of its errors directly. The fixture puts a script directory first on PATH, and
 * the scripts leave what they saw in a record directory for the test to read back. Most tests
 * enter through InspectWiki, so they cover the command line, the environment, the time limit and
 * the resulting reason together. They also check that the scratch directory is gone afterwards.
 */
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/wiki/remote.hpp"
#include "internal/wiki/remote_git.hpp"
#include "test/support/scoped_env.hpp"
#include "test/support/tempdir.hpp"
#include "test/support/wiki_git.hpp"

namespace vestak::wiki {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using testsupport::TempDir;

// Splits at newlines without adding an empty last element: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    out.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  return out;
}

// A fake git first on PATH and a private temporary directory.
class FakeGitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The system directories stay behind the fake one because the scripts need tools such as tr
    // and sleep.
    env.Set("PATH", (bin.path() + ":/usr/bin:/bin").c_str());
    env.Set("TMPDIR", tmp.path().c_str());
    env.Set("RECORD", record.path().c_str());
  }
  // The limit is a global, so a test that shortens it must not pass the short value on to the next
  // one.
  void TearDown() override { wikiRemoteLimit = std::chrono::milliseconds(45000); }
  void FakeGit(const std::string& body) { testsupport::WriteScript(bin.path(), "git", body); }
  bool TempIsEmpty() const { return std::filesystem::is_empty(tmp.path()); }

  TempDir bin, tmp, record;
  // Declared last and so destroyed first, while the directories that its variables name still
  // exist.
  testsupport::ScopedEnv env;
};

TEST_F(FakeGitTest, CloneGetsTheFixedOptionsAndAFilteredEnvironment) {
  // The names set here mix variables that must be dropped with near misses that must survive:
  // "Home" differs from HOME only in case, and SSH_AUTH_SOCKET_NOT merely begins like
  // SSH_AUTH_SOCK. The two SSL variables must turn up as -c options.
  env.Set("GIT_DIR", "/somewhere/.git");
  env.Set("GIT_CONFIG_PARAMETERS", "'http.proxy'='http://evil'");
  env.Set("HOME", "/home/someone");
  env.Set("Home", "kept");
  env.Set("SSH_AUTH_SOCK", "/tmp/agent.sock");
  env.Set("SSH_ASKPASS", "/usr/bin/askpass");
  env.Set("SSH_AUTH_SOCKET_NOT", "kept too");
  env.Set("SSL_CERT_FILE", "/trust/ca.pem");
  env.Set("SSL_CERT_DIR", "/trust/certs");
  // The script appends its arguments, so a second git call would show up as extra lines. It reads
  // the environment from /proc, which shows what the process was started with, before the shell
  // could change anything.
  FakeGit(
      "printf '%s\\n' \"$@\" >> \"$RECORD/args\"\n"
      "tr '\\0' '\\n' < /proc/$$/environ > \"$RECORD/env\"\n"
      "echo \"fatal: repository 'https://example.invalid/o/r.wiki.git/' not found\" >&2\n"
      "exit 128\n");

  // The repository is passed as not public, so the "access-unknown" result is not turned into
  // "empty".
  Error err = InspectWiki("/project", "https://example.invalid/o/r.wiki.git", "", false, true);
  auto* access = err.As<WikiAccessError>();
  ASSERT_NE(access, nullptr) << err.Message();
  EXPECT_EQ(access->Reason, "access-unknown");

  std::ifstream in(record.Join("args"));
  std::string args((std::istreambuf_iterator<char>(in)), {});
  auto argv = Lines(args);
  // Eight -c pairs make 16 arguments, -C and its directory 2 more, and the clone command 7, giving
  // 25. The directory is therefore at index 17. It has a random name, so it is read from there and
  // used in the expected list.
  ASSERT_EQ(argv.size(), 25u) << args;
  std::string dir = argv[17];
  EXPECT_EQ(dir.rfind(tmp.path() + "/vestak-wiki-check-", 0), 0u) << dir;
  EXPECT_THAT(argv, ElementsAreArray<std::string>({"-c", "credential.helper=", "-c", "core.askPass=", "-c",
                                                   "protocol.allow=never", "-c", "protocol.https.allow=always", "-c",
                                                   "protocol.file.allow=always", "-c", "http.followRedirects=false",
                                                   "-c", "http.sslCAInfo=/trust/ca.pem", "-c",
                                                   "http.sslCAPath=/trust/certs", "-C", dir, "clone", "--bare",
                                                   "--no-local", "--template=", "--",
                                                   "https://example.invalid/o/r.wiki.git", dir + "/wiki.git"}));

  std::ifstream envIn(record.Join("env"));
  std::string envText((std::istreambuf_iterator<char>(envIn)), {});
  auto entries = Lines(envText);
  std::vector<std::string> gitOrHome;
  for (const auto& e : entries) {
    // The prefix "SSH_A" covers both removed SSH variables and the near miss, so the exact list
    // below proves that the first two are gone and the third is kept.
    if (e.rfind("GIT_", 0) == 0 || e.rfind("HOME=", 0) == 0 || e.rfind("SSH_A", 0) == 0) gitOrHome.push_back(e);
  }
  // The environment as git received it: the four settings come last.
  EXPECT_THAT(gitOrHome, ElementsAre("SSH_AUTH_SOCKET_NOT=kept too", "GIT_TERMINAL_PROMPT=0", "GIT_CONFIG_NOSYSTEM=1",
                                     "GIT_CONFIG_GLOBAL=/dev/null", "HOME=" + dir));
  // Checked separately, because the case-sensitive filter above does not pick up "Home=".
  EXPECT_NE(std::find(entries.begin(), entries.end(), "Home=kept"), entries.end());
  EXPECT_TRUE(TempIsEmpty());
}

// Polls up to 200 times, 10 ms apart, so about two seconds. Signal 0 only probes for the process.
// A zombie still answers it, so state Z counts as gone too: in "123 (git) Z 1" the state stands
// two characters after the closing parenthesis. The last parenthesis is searched for, since a
// command name may contain one itself.
bool ProcessGone(pid_t pid) {
  for (int i = 0; i < 200; i++) {
    if (::kill(pid, 0) != 0) return true;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    size_t close = text.rfind(')');
    if (close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z') return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// The script starts a background sleep and waits for it, so both processes would outlive the limit
// by far if only the direct child, or neither, were killed.
TEST_F(FakeGitTest, AGitPastTheLimitIsKilledWithItsChildrenAndTimesOut) {
  wikiRemoteLimit = std::chrono::milliseconds(1000);
  FakeGit(
      "echo $$ > \"$RECORD/pid\"\n"
      "sleep 30 &\n"
      "echo $! > \"$RECORD/child\"\n"
      "wait\n");
  auto start = std::chrono::steady_clock::now();
  Error err = InspectWiki("/project", "https://example.invalid/o/r.wiki.git", "", true, true);
  auto took = std::chrono::steady_clock::now() - start;
  auto* access = err.As<WikiAccessError>();
  ASSERT_NE(access, nullptr) << err.Message();
  EXPECT_EQ(access->Reason, "timed-out");
  EXPECT_EQ(access->State, "wiki inspection timed out; check network access and retry vestak alter");
  // One second of limit and up to two seconds of waiting for output leave one second to spare,
  // still far below the 30 seconds of the sleep.
  EXPECT_LT(took, std::chrono::seconds(4));
  EXPECT_TRUE(TempIsEmpty());
  for (const char* name : {"pid", "child"}) {
    std::ifstream in(record.Join(name));
    pid_t pid = 0;
    in >> pid;
    // A missing or empty record leaves pid at 0, and signalling 0 would probe the test's own
    // process group instead.
    ASSERT_GT(pid, 0) << name;
    EXPECT_TRUE(ProcessGone(pid)) << name << " " << pid << " still runs";
  }
}

TEST_F(FakeGitTest, AMissingGitIsUnavailable) {
  // PATH now holds only the script directory, where this test has put no git.
  env.Set("PATH", bin.path().c_str());
  Error err = InspectWiki("/project", "https://example.invalid/o/r.wiki.git", "", true, true);
  EXPECT_EQ(WikiReasonOf(err), "git-unavailable");
  EXPECT_EQ(err.Message(), "git could not start; install git and retry vestak alter");
  EXPECT_TRUE(TempIsEmpty());
}

// Both halves use the same script, in which HEAD never resolves; only the reference listing
// differs, and that alone decides the reason.
TEST_F(FakeGitTest, ACloneWithoutReferencesIsEmptyAndAnUnreadableHeadIsAnInspectionFailure) {
  // clone succeeds, rev-parse fails, for-each-ref prints what $REFS holds.
  FakeGit(
      "for a; do last=$a; done\n"
      "case \"$*\" in *rev-parse*) exit 128;; *for-each-ref*) printf '%s' \"$REFS\"; exit 0;; esac\n"
      "exit 0\n");
  // A lone newline is trimmed to nothing and so counts as no references.
  env.Set("REFS", "\n");
  Error empty = InspectWiki("/p", "https://example.invalid/o/r.wiki.git", "", false, false);
  EXPECT_EQ(WikiReasonOf(empty), "empty");
  EXPECT_EQ(empty.Message(), "wiki has no commits");

  env.Set("REFS", "refs/heads/master\n");
  Error broken = InspectWiki("/p", "https://example.invalid/o/r.wiki.git", "", false, false);
  EXPECT_EQ(WikiReasonOf(broken), "inspection-failed");
  EXPECT_EQ(broken.Message(), "wiki default branch cannot be inspected; check the wiki repository HEAD");
  EXPECT_TRUE(TempIsEmpty());
}

TEST(WikiAccessClassification, ReadsOnlyGitsOwnFormsOfAnHTTPStatus) {
  struct Case {
    std::string stderrText;
    std::string reason;
  };
  // Some addresses carry misleading digits on purpose: port 40312 begins with 403, and another
  // case has port 4013 and a path with 401. Their real statuses are 500 and 502, so they must stay
  // "read-failed".
  const Case cases[] = {
      {"fatal: unable to access 'https://127.0.0.1:40312/o/r.wiki.git/': The requested URL returned error: 403\n",
       "access-denied"},
      {"error: RPC failed; HTTP 401 curl 22 The requested URL returned error: 401\n", "access-denied"},
      {"fatal: Authentication failed for 'https://127.0.0.1:8443/o/r.wiki.git/'\n", "access-denied"},
      {"fatal: unable to access 'https://127.0.0.1:40312/o/r.wiki.git/': The requested URL returned error: 500\n",
       "read-failed"},
      {"fatal: unable to access 'https://h:4013/o/401.md/': The requested URL returned error: 502\n", "read-failed"},
      {"remote: Repository not found.\nfatal: repository 'https://h/o/r.wiki.git/' not found\n", "access-unknown"},
      {"fatal: could not read Username for 'https://h': terminal prompts disabled\n", "access-unknown"},
      {"fatal: unable to access 'https://h/': SSL certificate problem: unable to get local issuer certificate\n",
       "read-failed"},
  };
  // Long enough not to pass during the loop, as a passed deadline would turn every case into
  // "timed-out".
  WikiDeadline ctx(std::chrono::seconds(30));
  for (const auto& c : cases) {
    Error exit = Error::Make<WikiGitExit>(Error::Make<platform::ErrExit>(128, 0, false), c.stderrText);
    EXPECT_EQ(WikiReasonOf(classifyWikiAccess(ctx, exit)), c.reason) << c.stderrText;
  }
  // A plain error carries no exit status or error output, which is how a git that never started
  // looks.
  EXPECT_EQ(WikiReasonOf(classifyWikiAccess(ctx, Error::New("fork/exec git: no such file"))), "git-unavailable");
  // A limit of zero has passed at once, and it overrides the "git-unavailable" that a plain error
  // would otherwise give.
  WikiDeadline passed(std::chrono::milliseconds(0));
  EXPECT_EQ(WikiReasonOf(classifyWikiAccess(passed, Error::New("anything"))), "timed-out");
  // A git killed at its own limit, which can end just before the
  // inspection's: a timeout, not a failed read.
  Error killed = Error::Make<WikiGitExit>(Error::Make<platform::ErrExit>(-1, SIGKILL, true), "");
  // `ctx` still has time left, so the verdict can come only from the runner's own timeout mark.
  EXPECT_EQ(WikiReasonOf(classifyWikiAccess(ctx, killed)), "timed-out");
}

}  // namespace
}  // namespace vestak::wiki
