// The Pages files of `vestak alter`: the starter site, the owned regions of
// a hand-written page and the build-output line in `.gitignore`, checked
// with the real tools (a headless browser, xmllint, strace) on the files
// the built program writes.

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "test/support/browser.hpp"
#include "test/support/crash.hpp"
#include "test/support/gitrepo.hpp"
#include "test/support/process_helpers.hpp"
#include "test/support/standin_env.hpp"
#include "test/support/tempdir.hpp"

namespace vestak {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using testsupport::RunOutput;

// Runs the built program on trees whose Pages directory is absent, hand-written, or partly
// published, then inspects the result with outside tools. A run can be put behind strace, which
// kills it or fakes an error at a chosen system call; a plain run afterwards shows whether the
// tree recovers. Loops over such stops begin each round from a cleaned tree or a fresh copy, so
// one stop does not affect the next. The reader below supplies the template bytes that published
// files are compared with, and gives an empty string for a file it cannot open.
std::string readSource(const std::string& rel) {
  std::ifstream in(std::string(VESTAK_SOURCE_DIR) + "/" + rel, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Names neither a generator nor a path, so the site is the static one under `pages/`. The
// configuration file itself is set to `never`, which keeps `alter` from replacing what the test
// committed.
constexpr const char* kStaticConfig =
    "license: MIT\npages:\n  enabled: true\nswatches:\n  - path: .vestak.yml\n    alteration: never\n";

class PagesFilesTest : public testsupport::StandinCloneTest {
 protected:
  // Commits the whole tree, so pages written before this call become tracked and anything written
  // after it shows in treeStatus.
  void commitConfig(const std::string& yaml) {
    repo.WriteFile(".vestak.yml", yaml);
    ASSERT_TRUE(testsupport::CommitAll(repo.path(), "configure"));
  }
  // Lists each untracked file by name, even inside a new directory, so a leftover temporary can be
  // found by its `.tmp-` part.
  std::string treeStatus() {
    return testsupport::RunGit(repo.path(), {"status", "--porcelain", "--untracked-files=all"}).out;
  }
  // The prefix goes before the program: `strace -f` with `alter` runs as strace, its option, the
  // program, then `alter`. Without a prefix the program is started directly.
  RunOutput vestak(const std::vector<std::string>& args, const std::vector<std::string>& prefix = {}) {
    std::vector<std::string> argv = prefix;
    argv.push_back(testsupport::VestakBinary());
    argv.insert(argv.end(), args.begin(), args.end());
    return testsupport::RunCommand(argv, testsupport::StandinUserEnv(server, home), repo.path());
  }
};

// Follows the starter from preview to browser to a second run. The preview must list the files
// without creating their directory.
TEST_F(PagesFilesTest, TheStarterSiteOpensInABrowser) {
  commitConfig(kStaticConfig);
  RunOutput baste = vestak({"--format", "plain", "baste"});
  ASSERT_EQ(baste.status, 0) << baste.err;
  for (const char* file : {"index.html", "style.css", "theme.js", "icon.svg"}) {
    EXPECT_THAT(baste.out, HasSubstr(std::string("pages/") + file + "\n")) << file;
  }
  EXPECT_FALSE(repo.Exists("pages")) << "baste wrote the starter";

  RunOutput alter = vestak({"--format", "plain", "alter"});
  ASSERT_EQ(alter.status, 0) << alter.err;
  EXPECT_THAT(alter.out, HasSubstr("pages/index.html\n"));
  ASSERT_TRUE(repo.Exists("pages/index.html"));
  // Committed so that the status after the second run shows only what that run changed.
  ASSERT_TRUE(testsupport::CommitAll(repo.path(), "starter"));

  const std::string page = repo.Join("pages/index.html");
  // The page is loaded from disk and its document read back, which allows checks on what the
  // script did as well as on the written markup.
  testsupport::BrowserPage loaded = testsupport::LoadPage(page);
  ASSERT_EQ(loaded.status, 0) << loaded.log;
  EXPECT_THAT(loaded.console, IsEmpty()) << "the page wrote to its console";
  EXPECT_THAT(loaded.dom, HasSubstr("<h1>hello</h1>"));
  EXPECT_THAT(loaded.dom, HasSubstr("<title>hello</title>"));
  // The repository links are on the project's own (Enterprise) host.
  EXPECT_THAT(loaded.dom, HasSubstr("href=\"https://" + server.host() + "/octo/hello/releases\">Download</a>"));
  // theme.js ran: the picker is shown and the year written.
  EXPECT_THAT(loaded.dom, Not(HasSubstr("class=\"theme-picker\" aria-label=\"Colour theme\" hidden")));

  const std::string artefacts = testsupport::ArtefactDir("pages");
  // One wide window and one narrow one, so the layout is drawn at both sizes.
  for (auto [width, height] : {std::pair{1280, 800}, std::pair{390, 844}}) {
    // A picture left by an earlier run is deleted before the new one is taken; otherwise it could
    // pass the checks below in its place.
    std::string png = artefacts + "/starter-" + std::to_string(width) + "x" + std::to_string(height) + ".png";
    ::unlink(png.c_str());
    testsupport::BrowserPage shot = testsupport::ScreenshotPage(page, png, width, height);
    ASSERT_EQ(shot.status, 0) << shot.log;
    EXPECT_THAT(shot.console, IsEmpty());
    EXPECT_EQ(testsupport::PNGSize(png), (std::pair<unsigned, unsigned>(width, height))) << png;
    // The size check is followed by a check of the file's structure, so a damaged picture fails as
    // well.
    EXPECT_EQ(testsupport::RunCommand({"pngcheck", "-q", png}).status, 0) << png;
  }

  // The starter is made once; later runs only refresh its regions.
  RunOutput again = vestak({"--format", "plain", "alter"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(treeStatus(), "");
}

// The page is built from three hand-written pieces around two marked regions. The expected result
// reuses the same three pieces, so a single changed byte outside the regions fails the comparison.
TEST_F(PagesFilesTest, AHandWrittenPageChangesOnlyInItsRegions) {
  const std::string head =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head><title>Mine</title></head>\n<body>\n<p>Intro &amp; more</p>\n"
      "<nav>\n  <ul>\n    <li><a href=\"/\">Home</a></li>\n";
  const std::string between = "    <li><a href=\"/blog/\">Blog</a></li>\n";
  const std::string tail = "  </ul>\n</nav>\n<p>Outro</p>\n</body>\n</html>\n";
  // One region holds a stale item and the other is empty, which covers both replacing old content
  // and filling a region for the first time.
  const std::string page = head + "    <!-- vestak:navigation:start -->\n    <li>stale</li>\n" +
                           "    <!-- vestak:navigation:end -->\n" + between +
                           "    <!-- vestak:license:start -->\n    <!-- vestak:license:end -->\n" + tail;
  repo.WriteFile("pages/index.html", page);
  commitConfig(kStaticConfig);
  // The page is linted before the run as well, to have something to compare the later messages
  // with.
  RunOutput lintBefore = testsupport::RunCommand({"xmllint", "--html", "--noout", repo.Join("pages/index.html")});
  ASSERT_EQ(lintBefore.status, 0) << lintBefore.err;

  RunOutput alter = vestak({"--format", "plain", "alter"});
  ASSERT_EQ(alter.status, 0) << alter.err;
  // New items take the four-space indent of the markers around them. The licence link is built
  // from the configured licence: MIT gives `?tab=MIT-1-ov-file`.
  EXPECT_EQ(repo.ReadFile("pages/index.html"),
            head + "    <!-- vestak:navigation:start -->\n" +
                "    <li><a target=\"_blank\" rel=\"noopener noreferrer\" "
                "href=\"https://" + server.host() + "/octo/hello?tab=readme-ov-file\">Documentation</a></li>\n" +
                "    <li><a target=\"_blank\" rel=\"noopener noreferrer\" "
                "href=\"https://" + server.host() + "/octo/hello/releases\">Download</a></li>\n" +
                "    <!-- vestak:navigation:end -->\n" + between + "    <!-- vestak:license:start -->\n" +
                "    <li><a href=\"https://" + server.host() + "/octo/hello?tab=MIT-1-ov-file\">License</a></li>\n" +
                "    <!-- vestak:license:end -->\n" + tail);
  RunOutput lintAfter = testsupport::RunCommand({"xmllint", "--html", "--noout", repo.Join("pages/index.html")});
  EXPECT_EQ(lintAfter.status, 0) << lintAfter.err;
  // Equal messages mean that the inserted links brought in no new complaint.
  EXPECT_EQ(lintAfter.err, lintBefore.err);

  ASSERT_TRUE(testsupport::CommitAll(repo.path(), "refreshed"));
  RunOutput again = vestak({"--format", "plain", "alter"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(treeStatus(), "") << "a second alter changed the page";
}

TEST_F(PagesFilesTest, ALinkedIgnoreFileStopsTheRunAndStaysALink) {
  testsupport::TempDir outside;
  outside.WriteFile("rules", "secret.env\n");
  // This site is built by a generator from `site`, so its output goes to `site/public` and needs
  // an ignore line, unlike the static page above.
  repo.WriteFile("site/hugo.toml", "title = \"hello\"\n");
  repo.WriteFile("site/content/_index.md", "# hello\n");
  commitConfig(
      "license: MIT\npages:\n  enabled: true\n  generator: hugo\n  path: site\n"
      "swatches:\n  - path: .vestak.yml\n    alteration: never\n");
  // The link is made after the commit and points to a file outside the tree, where a write through
  // it would do harm.
  ASSERT_EQ(::symlink(outside.Join("rules").c_str(), repo.Join(".gitignore").c_str()), 0);

  RunOutput alter = vestak({"alter"});
  EXPECT_EQ(alter.status, 1);
  EXPECT_THAT(alter.err, HasSubstr("vestak: error: checking Pages ignore file: \".gitignore\" is a symlink; replace it "
                                   "with a regular file so that the build-output line can be added\n"));
  struct stat st {};
  // Uses lstat to look at the link itself; following it would report a regular file.
  ASSERT_EQ(::lstat(repo.Join(".gitignore").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  // The link's target must be as it was: the line may not be added through the link.
  EXPECT_EQ(outside.ReadFile("rules"), "secret.env\n");

  // As a regular file it gets the line, once.
  ASSERT_EQ(::unlink(repo.Join(".gitignore").c_str()), 0);
  repo.WriteFile(".gitignore", "secret.env\n");
  // The second run finds the line already there and must not append it again.
  ASSERT_EQ(vestak({"alter"}).status, 0);
  ASSERT_EQ(vestak({"alter"}).status, 0);
  EXPECT_EQ(repo.ReadFile(".gitignore"), "secret.env\n/site/public/\n");
}

// The home page's regions and the build-output line are published whole:
// a kill at the write of the new bytes leaves the old file, never an empty
// or cut one, the next run finishes the change, and the file keeps its
// permission bits.
TEST_F(PagesFilesTest, RewritesOfAPageAndTheIgnoreFileSurviveAKillAndKeepTheirMode) {
  // Each case describes one file to be rewritten. Its path must also occur among the files,
  // because that is where the old content is taken from.
  struct Case {
    const char* name;
    std::string config;
    std::vector<std::pair<std::string, std::string>> files;
    std::string path;
    std::string wanted;  // a piece of the new bytes
  } cases[] = {
      {"page", kStaticConfig,
       {{"pages/index.html",
         "<!DOCTYPE html>\n<html><head><title>Mine</title></head><body>\n<ul>\n"
         "<!-- vestak:navigation:start -->\n<li>stale</li>\n<!-- vestak:navigation:end -->\n</ul>\n</body></html>\n"}},
       "pages/index.html", "Documentation</a></li>"},
      {"ignore",
       "license: MIT\npages:\n  enabled: true\n  generator: hugo\n  path: site\n"
       "swatches:\n  - path: .vestak.yml\n    alteration: never\n",
       {{"site/hugo.toml", "title = \"hello\"\n"}, {"site/content/_index.md", "# hello\n"}, {".gitignore", "secret.env\n"}},
       ".gitignore", "secret.env\n/site/public/\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes untracked and ignored files from the previous case. Files that case committed
    // remain.
    ASSERT_EQ(testsupport::RunGit(repo.path(), {"clean", "-fdxq"}).status, 0);
    std::string old;
    for (const auto& [path, content] : c.files) repo.WriteFile(path, content);
    for (const auto& [path, content] : c.files) {
      // Remembers the old bytes of the file under test, one of the two states allowed after the
      // kill.
      if (path == c.path) old = content;
    }
    commitConfig(c.config);
    // These bits differ from those a new file usually gets, so a replacement that does not copy
    // the mode is noticed. Git records only the executable bit, so the status is not affected.
    ASSERT_EQ(::chmod(repo.Join(c.path).c_str(), 0600), 0);

    // The path filter limits the kill to the first write on the destination itself. If the new
    // bytes go to another file and are then moved into place, no write matches and the run
    // completes, so its status is not checked here.
    RunOutput killed = vestak({"alter"}, {"strace", "-f", "-qq", "-o", "/dev/null", "-P", repo.Join(c.path), "-e",
                                          "trace=write", "-e", "inject=write:signal=SIGKILL:when=1"});
    const std::string after = repo.ReadFile(c.path);
    // Old bytes or complete new ones are both accepted, since either the kill struck or the run
    // got through.
    EXPECT_TRUE(after == old || after.find(c.wanted) != std::string::npos) << "a cut file:\n" << after;

    RunOutput again = vestak({"alter"});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_THAT(repo.ReadFile(c.path), HasSubstr(c.wanted));
    struct stat st {};
    ASSERT_EQ(::stat(repo.Join(c.path).c_str(), &st), 0);
    // The mask drops the file type and keeps the permission and special bits.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_THAT(treeStatus(), Not(HasSubstr(".tmp-")));
  }
}

// A run killed while it publishes the starter leaves whole files of it; the
// next run finishes the starter rather than taking the rest for a site of
// the user's, and leaves no temporary behind.
TEST_F(PagesFilesTest, AnInterruptedStarterIsFinishedByTheNextRun) {
  commitConfig(kStaticConfig);
  // One stop: the system call to strike and which of its calls on the `pages` directory, counted
  // from 1.
  struct Kill {
    const char* call;
    int when;
  } kills[] = {{"linkat", 1}, {"linkat", 2}, {"linkat", 4}, {"unlinkat", 1}, {"unlinkat", 3}, {"fsync", 2}};
  for (const Kill& k : kills) {
    SCOPED_TRACE(std::string(k.call) + " " + std::to_string(k.when));
    // The starter is never committed in this test, so cleaning removes all that the previous round
    // left of it.
    ASSERT_EQ(testsupport::RunGit(repo.path(), {"clean", "-fdxq"}).status, 0);
    // Made beforehand so that the path given to strace exists when tracing starts.
    ASSERT_EQ(::mkdir(repo.Join("pages").c_str(), 0755), 0);
    // For `linkat` and 2 the options become `trace=linkat` and
    // `inject=linkat:signal=SIGKILL:when=2`, which kills the run at its second link in that
    // directory.
    RunOutput killed =
        vestak({"alter"}, {"strace", "-f", "-qq", "-o", "/dev/null", "-P", repo.Join("pages"), "-e",
                           std::string("trace=") + k.call, "-e",
                           std::string("inject=") + k.call + ":signal=SIGKILL:when=" + std::to_string(k.when)});
    // The kill must really have happened, or the round would prove nothing: 128 plus 9 gives 137.
    EXPECT_EQ(killed.status, 128 + SIGKILL) << killed.err;

    RunOutput again = vestak({"--format", "plain", "alter"});
    ASSERT_EQ(again.status, 0) << again.err;
    for (const char* file : {"style.css", "theme.js", "icon.svg"}) {
      // These three files are copied as they are, so they must equal their templates byte for
      // byte. The page is filled in with the project's name and is checked by its heading below.
      EXPECT_EQ(repo.ReadFile(std::string("pages/") + file), readSource(std::string("swatches/pages/") + file))
          << file;
    }
    EXPECT_THAT(repo.ReadFile("pages/index.html"), HasSubstr("<h1>hello</h1>"));
    EXPECT_THAT(treeStatus(), Not(HasSubstr(".tmp-")));
  }
}

// Temporaries of the publication scheme that a killed run left beside a
// destination go with the next run; names of the user's that only look
// alike stay.
TEST_F(PagesFilesTest, LeftoverTemporariesBesideADestinationAreRemoved) {
  const std::string page =
      "<!DOCTYPE html>\n<html><head><title>Mine</title></head><body>\n<ul>\n"
      "<!-- vestak:navigation:start -->\n<!-- vestak:navigation:end -->\n</ul>\n</body></html>\n";
  repo.WriteFile("pages/index.html", page);
  commitConfig(kStaticConfig);
  // Both names are the destination's own name followed by `.tmp-` and a long run of capitals, the
  // second one ending in digits.
  const std::vector<std::string> stale = {"pages/index.html.tmp-ABCDEFGHIJKLMNOPQRSTUVWXYZ",
                                          "pages/index.html.tmp-QQQQQQQQQQQQQQQQQQQQQQ2345"};
  // Each name misses the pattern in one way: 25 letters instead of 26, lower case, a file that is
  // no destination, and a short word.
  const std::vector<std::string> kept = {"pages/index.html.tmp-ABCDEFGHIJKLMNOPQRSTUVWXY",
                                         "pages/index.html.tmp-abcdefghijklmnopqrstuvwxyz",
                                         "pages/other.html.tmp-ABCDEFGHIJKLMNOPQRSTUVWXYZ", "pages/index.html.tmp-keep"};
  // Written after the commit, so to git they are untracked files like those of the user; only the
  // name sets them apart.
  for (const std::string& f : stale) repo.WriteFile(f, "half");
  for (const std::string& f : kept) repo.WriteFile(f, "mine");

  RunOutput alter = vestak({"--format", "plain", "alter"});
  ASSERT_EQ(alter.status, 0) << alter.err;
  EXPECT_THAT(repo.ReadFile("pages/index.html"), HasSubstr("Documentation</a></li>"));
  for (const std::string& f : stale) EXPECT_FALSE(repo.Exists(f)) << f;
  for (const std::string& f : kept) EXPECT_EQ(repo.ReadFile(f), "mine") << f;

  // Beside a page that is already up to date, as a run killed right after
  // linking it into place leaves it.
  const std::string current = repo.ReadFile("pages/index.html");
  // The leftover now holds the complete page, and the page needs no rewrite. Clearing up therefore
  // cannot depend on there being something to write, nor on the leftover being cut short.
  repo.WriteFile(stale[0], current);
  RunOutput again = vestak({"--format", "plain", "alter"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(repo.ReadFile("pages/index.html"), current);
  EXPECT_FALSE(repo.Exists(stale[0]));
}

TEST_F(PagesFilesTest, AFileThatAppearsDuringTheStarterUndoesIt) {
  // No `pages` directory is created here, so the run makes it on the way; the last check expects
  // it to stay.
  commitConfig(kStaticConfig);
  // The link of theme.js into place (the second starter file published
  // in the directory) finds a file there, as when another program writes
  // into the directory between the check and the create.
  RunOutput alter = vestak({"alter"}, {"strace", "-f", "-qq", "-o", "/dev/null", "-P", repo.Join("pages"), "-e",
                                       "trace=linkat", "-e", "inject=linkat:error=EEXIST:when=2"});
  EXPECT_EQ(alter.status, 1) << alter.out;
  // The message has to name both the file that was in the way and the reason.
  EXPECT_THAT(alter.err, HasSubstr("pages/theme.js"));
  EXPECT_THAT(alter.err, HasSubstr("file exists"));
  // What was published before the failing link must be taken back, so that no partial starter
  // remains.
  EXPECT_FALSE(repo.Exists("pages/index.html"));
  EXPECT_FALSE(repo.Exists("pages/style.css"));
  // An injected error takes the place of the real call, so no such file was ever created, and the
  // run must not leave one.
  EXPECT_FALSE(repo.Exists("pages/theme.js"));
  EXPECT_TRUE(repo.Exists("pages")) << "directories made on the way stay";
}

// Cards written before Pages is switched on live in the source directory
// the starter goes to. A first `alter` stopped at any file-system step of
// the starter (killed, terminated or interrupted) leaves cards and part of
// a starter; the next `alter` finishes the starter and keeps the cards.
struct StarterStop {
  // The signal's name in the form strace takes in its inject option.
  const char* signal;
  // The status expected of the stopped run, 128 plus the signal's number: 137 for SIGKILL, 143 for
  // SIGTERM and 130 for SIGINT.
  int status;
  // Which share of the steps this instance tries, from 0 up to one less than the number of shards.
  int shard;
};

// GoogleTest finds this by its name and signature and uses it in failure messages in place of the
// raw bytes of the struct.
void PrintTo(const StarterStop& s, std::ostream* os) { *os << s.signal << " shard " << s.shard; }

class CardsThenStarterTest : public PagesFilesTest, public ::testing::WithParamInterface<StarterStop> {};

TEST_P(CardsThenStarterTest, AStoppedStarterBesideTheCardsIsFinished) {
  // Steps are dealt out in turn: shard 0 takes steps 0, 2, 4 and shard 1 takes 1, 3, 5. The
  // instantiation below must list every shard number, or some steps would go untried.
  constexpr int kShards = 2;
  // Pages is still off at this point, so the cards are written with no starter beside them. The
  // next configuration is then committed together with the cards.
  repo.WriteFile(".vestak.yml", "license: MIT\nswatches:\n  - path: .vestak.yml\n    alteration: never\n");
  RunOutput cards = vestak({"--format", "plain", "social", "--static"});
  ASSERT_EQ(cards.status, 0) << cards.out << cards.err;
  ASSERT_TRUE(repo.Exists("pages/social/hero-dark.svg")) << cards.out;
  commitConfig(kStaticConfig);
  const std::vector<std::string> alter = {"--format", "plain", "alter"};
  const std::vector<std::string> env = testsupport::StandinUserEnv(server, home);

  // A complete run lists the steps and gives the site every stop is held to.
  testsupport::TempDir logs;
  // The probe runs in a copy, which leaves the repository in its state before the starter for
  // every later copy.
  auto probe = testsupport::CopyTree(repo.path());
  // Lists the calls that create, write, flush, rename, link or remove files, which are the points
  // where a stop could leave a partial result.
  testsupport::Strace traced{"openat,write,fsync,fdatasync,mkdirat,renameat2,linkat,unlinkat", "",
                             logs.Join("probe.log"), true, true, true, true};
  RunOutput done = testsupport::RunVestakTraced(traced, alter, env, probe->path());
  ASSERT_EQ(done.status, 0) << done.out << done.err;
  const std::string pages = std::filesystem::canonical(probe->path()).string() + "/pages";
  const testsupport::TreeState site = testsupport::ReadTree(pages);
  // Guards the reference itself: it must hold both the starter and a card, or the later
  // comparisons could agree on an incomplete site.
  ASSERT_TRUE(site.count("index.html") && site.count("social/hero-dark.svg"));
  std::vector<testsupport::TracedCall> calls = testsupport::ReadTrace(logs.Join("probe.log"));
  ASSERT_FALSE(calls.empty());
  std::vector<testsupport::TracedCall> steps;
  for (const testsupport::TracedCall& c : calls) {
    // Keeps only the calls of the process that made the first traced call, and of those only the
    // ones that touch the site. Calls by child processes are left out.
    if (c.pid != calls.front().pid || !testsupport::TouchesTree(c, pages)) continue;
    // An open that creates nothing leaves the tree as it was, so stopping there would add no new
    // state.
    if (c.name == "openat" && !testsupport::CreatingOpen(c)) continue;
    steps.push_back(c);
  }
  // A lower bound on the steps found. Were the filter to match too little, the loop below would
  // pass while trying hardly anything.
  ASSERT_GE(steps.size(), 16u) << "the starter made few file-system steps";

  int tried = 0;
  for (size_t i = GetParam().shard; i < steps.size(); i += kShards) {
    const testsupport::TracedCall& step = steps[i];
    SCOPED_TRACE(step.name + " #" + std::to_string(step.ordinal) + ": " + step.line);
    // Every stop gets its own copy, so no step starts from what an earlier stop left behind.
    auto dir = testsupport::CopyTree(repo.path());
    testsupport::Strace stop;
    // Only this kind of call is traced, so that the recorded ordinal picks out the same step as in
    // the probe.
    stop.trace = step.name;
    stop.inject = testsupport::KillAt(step.name, GetParam().signal, step.ordinal);
    stop.follow = stop.detachOnExec = true;
    RunOutput stopped = testsupport::RunVestakTraced(stop, alter, env, dir->path());
    // Shows that the signal was delivered; a run that got to its end would return 0.
    EXPECT_EQ(stopped.status, GetParam().status) << stopped.out << stopped.err;
    RunOutput next = testsupport::RunBinary(alter, env, dir->path());
    EXPECT_EQ(next.status, 0) << next.out << next.err;
    // After recovery the site must equal that of the undisturbed run, cards included: nothing
    // missing, nothing different and no temporary left over.
    EXPECT_THAT(testsupport::TreeDifferences(testsupport::ReadTree(dir->path() + "/pages"), site), IsEmpty());
    tried++;
  }
  EXPECT_GT(tried, 0);
}

// Three signals times two shards make six instances. SIGKILL cannot be caught, while SIGTERM and
// SIGINT can, so both kinds of stop are covered.
INSTANTIATE_TEST_SUITE_P(Stops, CardsThenStarterTest,
                         ::testing::Values(StarterStop{"SIGKILL", 128 + SIGKILL, 0},
                                           StarterStop{"SIGKILL", 128 + SIGKILL, 1},
                                           StarterStop{"SIGTERM", 128 + SIGTERM, 0},
                                           StarterStop{"SIGTERM", 128 + SIGTERM, 1},
                                           StarterStop{"SIGINT", 128 + SIGINT, 0},
                                           StarterStop{"SIGINT", 128 + SIGINT, 1}),
                         [](const ::testing::TestParamInfo<StarterStop>& info) {
                           // GoogleTest allows only letters, digits and underscores here and needs
                           // unique names, so the shard is added: `SIGKILL_0`, `SIGKILL_1`.
                           return std::string(info.param.signal) + "_" + std::to_string(info.param.shard);
                         });

}  // namespace
}  // namespace vestak
