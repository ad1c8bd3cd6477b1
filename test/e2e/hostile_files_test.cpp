// The built commands against hostile files and answers, run as a user runs
// them against the stand-in GitHub server: licence texts that are not
// text, TOML and icons nested deep enough to break a parser, owned files
// too large together, a file system without the no-replace rename, a
// project reached through a link, a Python policy search that meets
// what it cannot or must not read, and a cloned configuration that aims
// its outputs into Git's own directory.

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "test/standin/fixture.hpp"
#include "test/support/crash.hpp"
#include "test/support/gitrepo.hpp"
#include "test/support/process_helpers.hpp"
#include "test/support/scoped_env.hpp"
#include "test/support/standin_env.hpp"
#include "test/support/tempdir.hpp"

namespace vestak {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testsupport::RunOutput;

// A list item, indented to stand under a "swatches:" line, so it has to be appended right after
// that line or after another item. It keeps the commands from altering the configuration that the
// test wrote.
constexpr const char* kNeverConfig = "  - path: .vestak.yml\n    alteration: never\n";
// Ends inside the swatches list, so a test can append further items, as the one with
// pyrightconfig.json does. ruff.toml is set to be altered each time, which makes its absence after
// `alter` the result of an existing policy and not of the settings.
constexpr const char* kPythonConfig =
    "license: none\nlanguages:\n  python: true\nswatches:\n  - path: .vestak.yml\n    alteration: never\n"
    "  - path: ruff.toml\n    alteration: always\n";

// Joins `n` copies with `sep` between them and none at the ends: repeat("a", 3, ".") gives
// "a.a.a". With `n` at 0 the result is empty.
std::string repeat(const std::string& piece, size_t n, const std::string& sep = "") {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += (i ? sep : "") + piece;
  return out;
}

// 50,000 dotted key parts in 100 KB: the shape that overflowed the TOML
// parser's stack.
const std::string kDeepKey = repeat("a", 50000, ".") + " = 1\n";
// The same key as a table header, since nesting can come from a header as well as from a key. The
// parts, the dots between them, the brackets and the line feed make 100,002 bytes.
const std::string kDeepTable = "[" + repeat("a", 50000, ".") + "]\n";

// Counts matches, overlapping ones included, because the search moves on by one character: "aa"
// occurs twice in "aaa". The tests use it to show that a warning appears exactly once, which
// HasSubstr cannot tell.
size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class HostileFilesTest : public standin::StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    // A failed ASSERT in the base class returns from that function only, so without this check the
    // setup would go on with a server that may not have started.
    if (HasFatalFailure()) return;
    project = work.Join("project");
    ASSERT_TRUE(testsupport::InitGitRepo(project));
    ASSERT_TRUE(testsupport::SetRemote(project, "origin", server.remote_url()));
  }

  // Commits the whole tree, not just the configuration: files written before the call go into the
  // same commit. A failed ASSERT here ends this function and not the calling test.
  void configure(const std::string& config) {
    work.WriteFile("project/.vestak.yml", config);
    ASSERT_TRUE(testsupport::CommitAll(project, "configure"));
  }

  /// Runs vestak in the project with the stand-in user's environment;
  /// killed after 60 seconds.
  RunOutput vestak(const std::vector<std::string>& args, const std::vector<std::string>& prefix = {},
                   const std::vector<std::string>& extra = {}, const std::vector<std::string>& drop = {}) {
    // `prefix` goes in front of the binary, so a wrapper such as strace or setpriv starts it.
    // `extra` and `drop` go to the environment: a test that replaces a variable names it in both.
    std::vector<std::string> argv = prefix;
    argv.push_back(testsupport::VestakBinary());
    argv.insert(argv.end(), args.begin(), args.end());
    return testsupport::RunCommand(argv, testsupport::StandinUserEnv(server, home, extra, drop), project,
                                   std::nullopt, 60);
  }

  // Gives the full path, the form in which warnings and errors name files, while write() takes the
  // path relative to the project. Neither commits anything, so a test that needs the file in Git
  // calls CommitAll itself.
  std::string path(const std::string& rel) const { return work.Join("project/" + rel); }
  void write(const std::string& rel, const std::string& content) const { work.WriteFile("project/" + rel, content); }

  // The modes are those of a user with the common umask.
  testsupport::ScopedUmask umask_{022};
  // Both directories are declared after `umask_`. Members are constructed in the order of
  // declaration and destroyed in reverse, so the umask is in force for the whole life of the
  // directories.
  testsupport::TempDir home;
  testsupport::TempDir work;
  std::string project;
};

// The body comes from the server and would become a file of the project, so it is checked before
// anything is written. The refused bodies come first because each must leave LICENSE absent; the
// accepted ones then create it.
TEST_F(HostileFilesTest, ALicenceBodyThatIsNotTextIsRefusedAndNothingIsWritten) {
  configure(std::string("license: MIT\nswatches:\n") + kNeverConfig);
  struct Case {
    std::string body;
    std::string cause;
  };
  // Positions count bytes from 0: "MIT License" and its line feed fill bytes 0 to 11, so the
  // escape is at byte 12. The body with a NUL needs its explicit length, or the string would end
  // after "MIT". Two literals are split after a hex escape because the characters that follow are
  // hex digits too and would be read as part of it.
  const Case refused[] = {
      {"", "the licence body is empty"},
      {"MIT License\n\x1b]0;owned\x07\n", "the licence body holds the control character U+001B at byte 12"},
      {std::string("MIT\0License\n", 12), "the licence body holds the control character U+0000 at byte 3"},
      {"MIT \xe2\x80\xae" "esneciL\n", "the licence body holds the control character U+202E at byte 4"},
      {"MIT \xc2\x9b" "31m\n", "the licence body holds the control character U+009B at byte 4"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.cause);
    // The model lists the licence under a lower-case key, while the message repeats the spelling
    // of the configuration.
    server.WithModel([&](standin::RepoModel& m) { m.licences["mit"] = c.body; });
    RunOutput r = vestak({"--format", "plain", "alter"});
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, HasSubstr("vestak: error: fetching licence \"MIT\": " + c.cause + "\n"));
    EXPECT_FALSE(work.Exists("project/LICENSE"));
  }
  // Tabs, carriage returns, line feeds and the form feeds that break the
  // GNU licence texts into pages are text.
  const std::string accepted[] = {
      "MIT License\r\n\r\nCopyright (c)\t2026 Someone\n",
      "GNU GENERAL PUBLIC LICENSE\n\n  0. Definitions.\n\f\n  1. Source Code.\n\f\nEND\n",
  };
  for (const std::string& body : accepted) {
    SCOPED_TRACE(body);
    // Removed so that each body is written afresh and the comparison below cannot be made with the
    // file of the previous round. In the first round there is no file, and remove() then just
    // returns false.
    std::filesystem::remove(path("LICENSE"));
    server.WithModel([&](standin::RepoModel& m) { m.licences["mit"] = body; });
    RunOutput r = vestak({"--format", "plain", "alter"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The text must arrive byte for byte, carriage returns and form feeds included; a converted
    // line ending would fail here.
    EXPECT_EQ(work.ReadFile("project/LICENSE"), body);
  }
}

// The policy search looks in the project's root and in the directories above it, and in both
// places an invalid file ends `baste` with an error. The bound of 128 levels has to stop the
// parser before 50,000 parts use up its stack.
TEST_F(HostileFilesTest, ADeepPyprojectInTheRootOrAboveIsInvalidNotACrash) {
  configure(kPythonConfig);
  for (const std::string& at : {std::string("project/pyproject.toml"), std::string("pyproject.toml")}) {
    SCOPED_TRACE(at);
    for (const std::string& text : {kDeepKey, kDeepTable}) {
      work.WriteFile(at, text);
      const std::string message =
          "reading Python policy \"" + work.Join(at) + "\": TOML nesting exceeds 128 levels";
      RunOutput baste = vestak({"--format", "plain", "baste"});
      EXPECT_EQ(baste.status, 1) << baste.err;
      EXPECT_THAT(baste.err, HasSubstr("vestak: error: " + message + "\n"));
      // `measure` reports the problem as part of its result on standard output. Its exit status is
      // left open here, except that 128 and above would mean death by a signal.
      RunOutput measure = vestak({"--format", "plain", "measure"});
      EXPECT_LT(measure.status, 128) << "killed by a signal";
      EXPECT_THAT(measure.out, HasSubstr(message));
    }
    // The file must go before the next place is tried. Otherwise the one in the root would still
    // be there when the one above is tested, and the message could name the wrong path.
    ASSERT_EQ(::unlink(work.Join(at).c_str()), 0);
  }
  // With both files gone the same configuration succeeds, which shows that the failures above came
  // from the TOML and not from the setup.
  RunOutput fine = vestak({"--format", "plain", "baste"});
  EXPECT_EQ(fine.status, 0) << fine.err;
}

// Below the project a broken pyproject.toml is most often a test fixture:
// the search passes over it with one warning and the run goes on; in the
// project's root the same file still ends the run.
TEST_F(HostileFilesTest, ABrokenPyprojectBelowTheProjectIsPassedOverWithOneWarning) {
  configure(kPythonConfig);
  // An empty but valid policy file beside the broken one. It shows that the search goes on after
  // the warning, and it is the reason why no ruff.toml appears in the root.
  write("src/ruff.toml", "");
  const std::string fixture = "tests/fixtures/pyproject.toml";
  struct Case {
    std::string text, cause;
  } cases[] = {
      {kDeepTable, "TOML nesting exceeds 128 levels"},
      {"[tool\n", "Error while parsing table header: expected ']', saw '\\n'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cause);
    write(fixture, c.text);
    ASSERT_TRUE(testsupport::CommitAll(project, "fixture"));
    // The path, the cause and the line feed are all part of the expected text, so the warning has
    // to end with the cause. The count of one per run rules out a repeat when several steps use
    // the result of the search.
    const std::string warning =
        "warning: Python policy search skipped invalid \"" + path(fixture) + "\": " + c.cause + "\n";
    for (const char* command : {"baste", "alter"}) {
      SCOPED_TRACE(command);
      RunOutput r = vestak({"--format", "plain", command});
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(count(r.err, warning), 1u) << r.err;
      // "reading Python policy" opens the error that ends a run, so it must not appear beside the
      // warning.
      EXPECT_THAT(r.err, Not(HasSubstr("reading Python policy")));
      // The rest of the tree still counts.
      EXPECT_THAT(r.out, HasSubstr("existing Python policy preserved: " + path("src/ruff.toml")));
    }
    // `alter` has run by now. Creating ruff.toml would have meant that the policy in src was lost
    // together with the broken fixture.
    EXPECT_FALSE(work.Exists("project/ruff.toml"));
  }

  // Moves the fixture left by the last case, the unclosed "[tool" header, into the root; hence the
  // error about the table header below. A move leaves nothing behind in tests/fixtures that could
  // still cause the "skipped" warning.
  ASSERT_EQ(::rename(path(fixture).c_str(), path("pyproject.toml").c_str()), 0);
  for (const char* command : {"baste", "alter"}) {
    SCOPED_TRACE(command);
    RunOutput r = vestak({"--format", "plain", command});
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, HasSubstr("vestak: error: reading Python policy \"" + path("pyproject.toml") +
                                 "\": Error while parsing table header"));
    EXPECT_THAT(r.err, Not(HasSubstr("skipped")));
  }
}

// An invalid client file does not end the run. `alter` succeeds, asks the user to check the
// entries by hand and leaves the committed file as it is, because rewriting a file that cannot be
// parsed would lose its content.
TEST_F(HostileFilesTest, ADeepCommittedCodexConfigIsAnInvalidClientFile) {
  configure("languages:\n  rust: false\nmcp:\n  playwright: true\n");
  write(".codex/config.toml", kDeepTable);
  ASSERT_TRUE(testsupport::CommitAll(project, "codex"));
  RunOutput r = vestak({"--format", "plain", "alter"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("Verify the enabled MCP server entries in `.codex/config.toml`: invalid TOML."));
  EXPECT_EQ(work.ReadFile("project/.codex/config.toml"), kDeepTable);
}

// The cap applies to the sum and not to a single file: 60 MiB pass under the 64 MiB, while two
// such files make 120 MiB and are refused.
TEST_F(HostileFilesTest, OwnedDestinationsAreReadUpToATotal) {
  configure("languages:\n  rust: false\n");
  // Sparse owned files of 60 MiB each: one is within the cap, two are not.
  auto sparse = [&](const std::string& rel) {
    // The first line marks the file as owned, and it has to be written before truncate() extends
    // the file. The extension is a hole that reads as zeros, so the 62,914,560 bytes take hardly
    // any disk space.
    write(rel, "# Managed by Vestak: " + rel + "\n");
    ASSERT_EQ(::truncate(path(rel).c_str(), 60 << 20), 0);
  };
  sparse("just/loader.just");
  RunOutput one = vestak({"--format", "plain", "baste"});
  EXPECT_EQ(one.status, 0) << one.err;
  sparse("nix/loader.nix");
  RunOutput two = vestak({"--format", "plain", "baste"});
  EXPECT_EQ(two.status, 1);
  // Starts with the closing quote of a path, so the test does not depend on which of the two files
  // is named.
  EXPECT_THAT(two.err, HasSubstr("\": the owned destinations together exceed 64 MiB\n"));
}

TEST_F(HostileFilesTest, IconsTooDeepForACardAreRefusedAndAnimatedHandlersRemoved) {
  configure("repository:\n  description: Cards.\nswatches: []\n");
  auto icon = [](const std::string& body) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 8 8\">" + body + "</svg>";
  };
  auto nested = [&](size_t levels) {
    // The svg element and the circle are levels of their own, so two fewer groups are needed:
    // nested(128) holds 126. `levels` must be at least 2, because the subtraction is unsigned and
    // would wrap around.
    return icon(repeat("<g>", levels - 2) + "<circle r=\"1\"/>" + repeat("</g>", levels - 2));
  };
  const std::vector<std::string> noToken = {"GH_ENTERPRISE_TOKEN"};

  // The icon far beyond the bound goes first, while no card exists yet, so that the absence of
  // hero-dark.svg shows that the refused run wrote none.
  write("pages/icon.svg", nested(10000));
  RunOutput deep = vestak({"--format", "plain", "social"}, {}, {}, noToken);
  EXPECT_EQ(deep.status, 1);
  EXPECT_THAT(deep.err, HasSubstr("sanitizing hero SVG icon: inline SVG nests elements deeper than 128 levels"));
  EXPECT_FALSE(work.Exists("project/pages/social/hero-dark.svg"));

  // As deep as an icon may be: every card still parses.
  write("pages/icon.svg", nested(128));
  RunOutput deepest = vestak({"--format", "plain", "social"}, {}, {}, noToken);
  ASSERT_EQ(deepest.status, 0) << deepest.err;
  // xmllint is an independent parser: exit status 0 means that the card with the icon inside it is
  // well-formed XML.
  for (const char* card : {"hero-dark.svg", "hero-light.svg"}) {
    RunOutput lint = testsupport::RunCommand({"xmllint", "--noout", path(std::string("pages/social/") + card)});
    EXPECT_EQ(lint.status, 0) << card << lint.err;
  }

  // An animation names its target in attributeName, so a handler can be set without any onload or
  // onclick attribute in the markup. Both such elements must go, while the harmless opacity
  // animation stays; dropping every animation would fail the last check.
  write("pages/icon.svg", icon("<set attributeName=\"onload\" to=\"alert(1)\"/><rect width=\"8\" height=\"8\">"
                               "<animate attributeName=\"onclick\" values=\"alert(2)\"/>"
                               "<animate attributeName=\"opacity\" values=\"0;1\" dur=\"1s\"/></rect>"));
  RunOutput animated = vestak({"--format", "plain", "social"}, {}, {}, noToken);
  ASSERT_EQ(animated.status, 0) << animated.err;
  const std::string hero = work.ReadFile("project/pages/social/hero-dark.svg");
  EXPECT_THAT(hero, Not(HasSubstr("alert(")));
  EXPECT_THAT(hero, HasSubstr("attributeName=\"opacity\""));
}

// strace makes each renameat2 call fail with EINVAL, the error Linux gives when a file system does
// not support a flag of that call. Writing the trace to /dev/null keeps it out of the standard
// error that the test reads.
TEST_F(HostileFilesTest, AFileSystemWithoutTheNoReplaceRenameIsNamed) {
  configure(std::string("license: none\nswatches:\n") + kNeverConfig +
            "  - path: .github/dependabot.yml\n    alteration: always\n");
  RunOutput r = vestak({"--format", "plain", "alter"},
                       {"strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=renameat2", "-e",
                        "inject=renameat2:error=EINVAL"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_THAT(r.err, HasSubstr("the file system does not support the no-replace rename that the protected "
                               "\".github\" creation needs: "));
  EXPECT_FALSE(work.Exists("project/.github"));
  // The missing .github alone would not show a leftover: the directory is prepared under a
  // temporary name in the project, which must be removed when the rename fails.
  for (const auto& entry : std::filesystem::directory_iterator(project)) {
    EXPECT_THAT(entry.path().filename().string(), Not(HasSubstr("dependabot-parent"))) << "left behind";
  }
}

TEST_F(HostileFilesTest, AFileSystemWithoutHardLinksIsNamed) {
  // With .github in place, dependabot.yml is published create-only by a hard link.
  write(".github/CODEOWNERS", "* @octo\n");
  // Called after the write above, so CODEOWNERS is part of the commit and .github exists before
  // the run.
  configure(std::string("license: none\nswatches:\n") + kNeverConfig +
            "  - path: .github/dependabot.yml\n    alteration: always\n");
  // File systems report missing hard links with either error, and both must lead to the same
  // message. With "-b execve" strace lets go of a child once it executes another program, so the
  // injected error does not reach the programs that the binary starts.
  for (const char* refusal : {"EPERM", "EOPNOTSUPP"}) {
    RunOutput r = vestak({"--format", "plain", "alter"},
                         {"strace", "-f", "-b", "execve", "-qq", "-o", "/dev/null", "-e", "trace=linkat", "-e",
                          std::string("inject=linkat:error=") + refusal});
    EXPECT_EQ(r.status, 1) << refusal << ": " << r.err;
    EXPECT_THAT(r.err, HasSubstr("the file system does not support the hard links that the protected "
                                 "\".github/dependabot.yml\" creation needs: "))
        << refusal;
    EXPECT_FALSE(work.Exists("project/.github/dependabot.yml")) << refusal;
    // The file is first written under another name beside its destination and then linked into
    // place. A failed link must not leave that name behind.
    EXPECT_THAT(testsupport::EntriesWithPrefix(project + "/.github", "dependabot"), ::testing::IsEmpty())
        << refusal << ": left behind";
  }
}

TEST_F(HostileFilesTest, LocalOnlyThroughALinkLoadsTheConfigurationThenRefusesTheLink) {
  configure(std::string("license: none\nswatches:\n") + kNeverConfig);
  // The target is relative to the directory of the link, so "link" leads to the project beside it.
  ASSERT_EQ(::symlink("project", work.Join("link").c_str()), 0);
  // Runs from the directory above the project, because the link is named relative to it; vestak()
  // would run inside the project.
  auto local = [&](const std::string& dir) {
    return testsupport::RunCommand({testsupport::VestakBinary(), "alter", "--local-only", "--path",
                                    "just/vestak.just", "--directory", dir},
                                   testsupport::StandinUserEnv(server, home), work.path(), std::nullopt, 60);
  };
  RunOutput linked = local("link");
  EXPECT_EQ(linked.status, 1);
  // Compares the whole output, so the refusal must be the only line.
  EXPECT_EQ(linked.err, "vestak: error: local-only project root must be a directory, not a symlink\n");
  // The configuration is read first, through the link.
  write(".vestak.yml", "license: [unclosed\n");
  // With both faults present, the parse error appears and the refusal of the link does not. That
  // fixes the order: the configuration is loaded before the root is checked.
  RunOutput broken = local("link");
  EXPECT_EQ(broken.status, 1);
  EXPECT_THAT(broken.err, HasSubstr("parsing config: "));
  EXPECT_THAT(broken.err, Not(HasSubstr("symlink")));
}

TEST_F(HostileFilesTest, APolicyNameAboveTheProjectThatIsNotAFileIsPassedOverWithOneWarning) {
  // Relies on kPythonConfig ending inside the swatches list; pyrightconfig.json becomes one more
  // item of it.
  configure(kPythonConfig + std::string("  - path: pyrightconfig.json\n    alteration: always\n"));
  // A shared, writable directory above the project.
  ASSERT_EQ(::symlink("/nowhere", work.Join("pyproject.toml").c_str()), 0);
  // The user may have no say over a directory above the project, so a name there that is not a
  // file costs one warning and not the run. The link is dangling, so the check must look at the
  // link itself and not at its target.
  const std::string warning =
      "warning: Python policy search skipped \"" + work.Join("pyproject.toml") + "\" above the project: not a regular file\n";
  RunOutput baste = vestak({"--format", "plain", "baste"});
  ASSERT_EQ(baste.status, 0) << baste.err;
  EXPECT_EQ(count(baste.err, warning), 1u) << baste.err;
  RunOutput measure = vestak({"--format", "plain", "measure"});
  EXPECT_EQ(count(measure.err, warning), 1u) << measure.err;
  EXPECT_THAT(measure.out, Not(HasSubstr("must be a regular file")));

  // In the project the same name is still refused.
  write("src/.keep", "");
  // The link above the project is still in place. The two therefore occur in one run, and only the
  // one inside the project ends it.
  ASSERT_EQ(::symlink("/nowhere", path("src/pyproject.toml").c_str()), 0);
  RunOutput inside = vestak({"--format", "plain", "baste"});
  EXPECT_EQ(inside.status, 1);
  EXPECT_THAT(inside.err, HasSubstr("python policy \"" + path("src/pyproject.toml") +
                                    "\" must be a regular file, not a symlink"));
}

TEST_F(HostileFilesTest, AnUnreadableSubdirectoryIsPassedOverWithOneWarning) {
  // Run as another user, so that permissions bind: the project and the
  // home are theirs, the volume below is not readable by them.
  configure(kPythonConfig);
  // A valid policy inside the directory that will be closed. The search cannot reach it, so the
  // run has to go on without it and say so.
  write("volume/pyproject.toml", "[tool.black]\n");
  write("src/ruff.toml", "");
  // The server's certificate is copied into a directory that will belong to the other user, who
  // may not be able to read the original.
  work.WriteFile("ca.pem", testsupport::RunCommand({"cat", server.ca_file()}).out);
  home.WriteFile("gh/.keep", "");
  // The recursive change of owner comes first and the volume goes back to root afterwards; in the
  // reverse order the recursion would give the volume away again. This needs a test process that
  // runs as root.
  for (const std::string& dir : {work.path(), home.path()}) {
    ASSERT_EQ(testsupport::RunCommand({"chown", "-R", "65534:65534", dir}).status, 0);
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
  }
  ASSERT_EQ(::chown(path("volume").c_str(), 0, 0), 0);
  ASSERT_EQ(::chmod(path("volume").c_str(), 0700), 0);
  // setpriv changes the group only if it is also told what to do with the supplementary groups;
  // clearing them leaves the process no rights from root's groups.
  const std::vector<std::string> asUser = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  const std::vector<std::string> env = {"SSL_CERT_FILE=" + work.Join("ca.pem")};
  const std::string warning =
      "warning: Python policy search skipped unreadable directory \"" + path("volume") + "\": ";

  // SSL_CERT_FILE is dropped from the usual environment and set again through `env`, so that just
  // the path of the copy is passed on.
  RunOutput baste = vestak({"--format", "plain", "baste"}, asUser, env, {"SSL_CERT_FILE"});
  ASSERT_EQ(baste.status, 0) << baste.err;
  EXPECT_EQ(count(baste.err, warning), 1u) << baste.err;
  // The readable rest of the tree still counts.
  EXPECT_THAT(baste.out, HasSubstr("existing Python policy preserved: " + path("src/ruff.toml")));
  RunOutput measure = vestak({"--format", "plain", "measure"}, asUser, env, {"SSL_CERT_FILE"});
  EXPECT_EQ(count(measure.err, warning), 1u) << measure.err;
}

// A file below .git/refs/tags would be read by Git as a tag, and one below .git/hooks lies where
// Git looks for programs to run. The configuration must be refused as a whole, so neither command
// may leave a trace in the tree or in the repository.
TEST_F(HostileFilesTest, AConfigurationAimedIntoGitsDirectoryIsRefusedBeforeAnythingIsWritten) {
  struct Case {
    // The upper-case spelling is refused as well, since on a file system that ignores case it
    // names the same directory. Its target is .GIT itself, so even an empty directory would be
    // noticed.
    std::string config, message, target;
  } cases[] = {
      {"pages:\n  enabled: true\n  path: .git/refs/tags\n",
       "pages.path \".git/refs/tags\" must not reach into a .git directory", ".git/refs/tags/index.html"},
      {"pages:\n  enabled: true\n  path: .GIT/vestak\n",
       "pages.path \".GIT/vestak\" must not reach into a .git directory", ".GIT"},
      {"social:\n  enabled: true\n  og:\n    output: .git/hooks/og.png\n",
       "social.og.output \".git/hooks/og.png\" must not reach into a .git directory", ".git/hooks/og.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.config);
    // The swatches come last because kNeverConfig is a list item and must follow its heading.
    configure("license: none\n" + c.config + "swatches:\n" + kNeverConfig);
    // Read after configure(), which makes a commit of its own for each case; an earlier value
    // would differ from the head after the run.
    const std::string head = testsupport::RunGit(project, {"rev-parse", "HEAD"}).out;
    for (const char* command : {"baste", "alter"}) {
      SCOPED_TRACE(command);
      RunOutput r = vestak({"--format", "plain", command});
      EXPECT_EQ(r.status, 1) << r.out << r.err;
      EXPECT_THAT(r.err, HasSubstr("vestak: error: .vestak.yml is missing or malformed: " + c.message + ". Run "));
      EXPECT_FALSE(work.Exists("project/" + c.target));
      // With --ignored, files hidden by an ignore rule would show up too. Git does not list its
      // own directory here, which is why the checks on HEAD, fsck and the tags follow.
      EXPECT_EQ(testsupport::RunGit(project, {"status", "--porcelain", "--ignored"}).out, "");
      EXPECT_EQ(testsupport::RunGit(project, {"rev-parse", "HEAD"}).out, head);
      RunOutput fsck = testsupport::RunGit(project, {"fsck", "--strict"});
      EXPECT_EQ(fsck.status, 0) << fsck.out << fsck.err;
      EXPECT_EQ(fsck.out + fsck.err, "") << "the repository is damaged";
      EXPECT_EQ(testsupport::RunGit(project, {"tag", "--list"}).out, "");
    }
  }
}

}  // namespace
}  // namespace vestak
