// Swatches written by `vestak baste`, `vestak alter` and `vestak alter
// --recut` as a user runs them, in a real git working tree whose origin
// is the stand-in GitHub server.

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "test/standin/fixture.hpp"
#include "test/support/gitrepo.hpp"
#include "test/support/plain_rows.hpp"
#include "test/support/process_helpers.hpp"
#include "test/support/standin_env.hpp"
#include "test/support/tempdir.hpp"

namespace vestak {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using testsupport::RunOutput;

// The swatches the default configuration makes active without languages,
// other than those that other stages write.
const std::vector<std::string> kDefaultSwatches = {
    ".github/FUNDING.yml",
    ".github/ISSUE_TEMPLATE/bug_report.yml",
    ".github/ISSUE_TEMPLATE/feature_request.yml",
    ".github/ISSUE_TEMPLATE/config.yml",
    "SECURITY.md",
    "CODE_OF_CONDUCT.md",
    "CONTRIBUTING.md",
    "SUPPORT.md",
    ".gitignore",
    ".envrc",
    "cubic.yaml",
};

// Reads a file of the source tree byte for byte, so that expected contents come from the
// checked-in swatch. A file that cannot be opened gives an empty string and no failure here, so a
// wrong path shows up only in the comparison that uses the result.
std::string readSource(const std::string& rel) {
  std::ifstream in(std::string(VESTAK_SOURCE_DIR) + "/" + rel, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

using testsupport::PlainRowOf;

// A clone that holds a committed `.vestak.yml`, the default configuration, before each test body
// starts. Tests change the clone through `repo`, run the binary with `vestak()` and then look at
// three things: the printed rows, the files, and what Git says of the tree.
class SwatchesTest : public testsupport::StandinCloneTest {
 protected:
  void SetUp() override {
    StandinCloneTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function. Without this check the
    // lines below would go on with a clone that may not be there.
    if (HasFatalFailure()) return;
    repo.WriteFile(".vestak.yml", readSource("swatches/.vestak.yml"));
    // The configuration is committed so that status() is empty at the start. The preview test
    // depends on this when it compares the status after `baste` with an empty string.
    ASSERT_TRUE(testsupport::CommitAll(repo.path(), "start"));
  }

  std::vector<std::string> env() {
    return testsupport::StandinUserEnv(server, home);
  }

  // The format option goes in front of the subcommand: {"alter", "--recut"} runs as `--format
  // plain alter --recut`. The rows that PlainRowOf looks up are those of the plain format.
  RunOutput vestak(std::vector<std::string> args) {
    args.insert(args.begin(), {"--format", "plain"});
    return testsupport::RunBinary(args, env(), repo.path());
  }

  // Empty when the tree matches the last commit and has no untracked files, apart from ignored
  // ones, which this form of the command leaves out.
  std::string status() { return testsupport::RunGit(repo.path(), {"status", "--porcelain"}).out; }

  // Uses lstat because stat would follow the link and report its target. A path that does not
  // exist gives false, so a false result alone does not prove that a regular file is there.
  bool isLink(const std::string& rel) const {
    struct stat st {};
    return ::lstat(repo.Join(rel).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  }

  // A directory apart from the clone, used as the far end of links, so that a write that follows a
  // link out of the project can be seen.
  testsupport::TempDir outside;
};

// Goes through preview, first write and repeat in one clone, and each step depends on the state
// the one before it left.
TEST_F(SwatchesTest, BastePreviewsAlterWritesAndASecondAlterChangesNothing) {
  RunOutput preview = vestak({"baste"});
  ASSERT_EQ(preview.status, 0) << preview.err;
  for (const std::string& path : kDefaultSwatches) EXPECT_EQ(PlainRowOf(preview.out, path), "would copy: " + path);
  EXPECT_EQ(PlainRowOf(preview.out, ".github/pull_request_template.md"),
            "skipped: .github/pull_request_template.md (mode never)");
  // Language-bound swatches are inactive without their language; Pages and
  // wiki files belong to their own stages.
  for (const char* path : {"ruff.toml", ".oxlintrc.json", "Dockerfile", ".golangci.yml", "pages/index.html",
                           "wiki/Home.md"}) {
    // An inactive swatch has no row at all, unlike the "never" entry above, which is listed as
    // skipped.
    EXPECT_EQ(PlainRowOf(preview.out, path), "") << path;
  }
  // The root bootstraps are owned destinations: the managed stage creates them.
  for (const char* path : {"justfile", "flake.nix"}) EXPECT_EQ(PlainRowOf(preview.out, path), std::string("would copy: ") + path);
  // A preview that created even one file would show here as an untracked entry.
  EXPECT_EQ(status(), "");

  RunOutput applied = vestak({"alter"});
  ASSERT_EQ(applied.status, 0) << applied.err;
  for (const std::string& path : kDefaultSwatches) {
    EXPECT_EQ(PlainRowOf(applied.out, path), "copied: " + path);
    EXPECT_TRUE(repo.Exists(path)) << path;
  }
  EXPECT_FALSE(repo.Exists(".github/pull_request_template.md"));
  for (const char* path : {"justfile", "flake.nix"}) {
    EXPECT_EQ(PlainRowOf(applied.out, path), std::string("copied: ") + path);
    // These two are compared whole with their source, so a placeholder filled in or a changed line
    // ending would fail.
    EXPECT_EQ(repo.ReadFile(path), readSource(std::string("swatches/") + path)) << path;
  }
  EXPECT_THAT(status(), HasSubstr("?? SECURITY.md\n"));

  std::string security = repo.ReadFile("SECURITY.md");
  // The advisory and support links are on the project's own (Enterprise)
  // host.
  EXPECT_THAT(security, HasSubstr("https://" + server.host() + "/octo/hello/security/advisories/new"));
  // Finding the finished link above does not rule out a second, unfilled placeholder elsewhere in
  // the file.
  EXPECT_THAT(security, Not(HasSubstr("{{ADVISORY_URL}}")));
  EXPECT_THAT(repo.ReadFile(".github/ISSUE_TEMPLATE/config.yml"),
              HasSubstr("\"https://" + server.host() + "/octo/hello/blob/HEAD/SUPPORT.md\""));
  EXPECT_THAT(repo.ReadFile(".github/FUNDING.yml"), HasSubstr("github: \"octocat\""));
  EXPECT_EQ(repo.ReadFile(".gitignore"), readSource("swatches/.gitignore"));

  // Committing the first run's files makes any rewrite by the second run visible in status().
  ASSERT_TRUE(testsupport::CommitAll(repo.path(), "swatches"));
  RunOutput again = vestak({"alter"});
  ASSERT_EQ(again.status, 0) << again.err;
  for (const std::string& path : kDefaultSwatches) {
    std::string row = PlainRowOf(again.out, path);
    // Which of the three rows is right depends on the entry's mode, and this check does not tie a
    // row to a path. It only rules out rows that report a write, such as "copied" or
    // "overwritten".
    EXPECT_TRUE(row == "no change: " + path || row == "skipped: " + path + " (first-fit, exists)" ||
                row == "no change: " + path + " (existing root preserved)")
        << row;
  }
  EXPECT_EQ(status(), "");
}

TEST_F(SwatchesTest, AFirstFitFileEditedByHandStaysUntilARecut) {
  // The first run puts the swatches in place, so the edits below change files that `alter` itself
  // wrote.
  ASSERT_EQ(vestak({"alter"}).status, 0);
  // A file of the user's own at a "never" entry.
  repo.WriteFile(".github/pull_request_template.md", "my template\n");
  repo.WriteFile(".github/FUNDING.yml", "github: [someone-else]\n");
  repo.WriteFile(".gitignore", "mine/\n");

  // A plain `alter` sees that the first-fit file exists and leaves its contents alone, although
  // they differ from the swatch.
  RunOutput kept = vestak({"alter"});
  ASSERT_EQ(kept.status, 0) << kept.err;
  EXPECT_EQ(PlainRowOf(kept.out, ".github/FUNDING.yml"), "skipped: .github/FUNDING.yml (first-fit, exists)");
  EXPECT_EQ(repo.ReadFile(".github/FUNDING.yml"), "github: [someone-else]\n");

  // With --recut the same first-fit file is overwritten, while the other two edited files show the
  // limits of the option.
  RunOutput recut = vestak({"alter", "--recut"});
  ASSERT_EQ(recut.status, 0) << recut.err;
  EXPECT_EQ(PlainRowOf(recut.out, ".github/FUNDING.yml"), "overwritten: .github/FUNDING.yml");
  EXPECT_THAT(repo.ReadFile(".github/FUNDING.yml"), HasSubstr("github: \"octocat\""));
  // The root ignore file and "never" entries are never rewritten.
  EXPECT_EQ(repo.ReadFile(".gitignore"), "mine/\n");
  EXPECT_EQ(PlainRowOf(recut.out, ".gitignore"), "no change: .gitignore (existing root preserved)");
  EXPECT_EQ(PlainRowOf(recut.out, ".github/pull_request_template.md"),
            "skipped: .github/pull_request_template.md (mode never)");
  EXPECT_EQ(repo.ReadFile(".github/pull_request_template.md"), "my template\n");
}

TEST_F(SwatchesTest, ALinkedGithubDirectoryStopsTheRunAndNothingIsWrittenOutside) {
  // The link leads to a real, empty directory, so a write through it would succeed and leave a
  // file there.
  ASSERT_EQ(::symlink(outside.path().c_str(), repo.Join(".github").c_str()), 0);
  for (const char* command : {"baste", "alter"}) {
    RunOutput r = vestak({command});
    EXPECT_EQ(r.status, 1) << command;
    // The Dependabot plan, made before any other file work, finds it first.
    EXPECT_THAT(r.err, HasSubstr("vestak: error: dependabot destination \".github/dependabot.yml\" conflicts: "
                                 "Dependabot destination parent \".github\" is a symlink\n"))
        << command;
  }
  // `ls -A` also lists names that start with a dot, so a hidden temporary file would be noticed
  // too.
  EXPECT_EQ(testsupport::RunCommand({"ls", "-A", outside.path()}).out, "");
  EXPECT_TRUE(isLink(".github"));
}

// Here the link is the destination itself and not a parent directory, so the run goes on and
// replaces the link.
TEST_F(SwatchesTest, ALinkAtADestinationIsReplacedAndItsTargetKept) {
  outside.WriteFile("policy.md", "outside\n");
  ASSERT_EQ(::symlink(outside.Join("policy.md").c_str(), repo.Join("SECURITY.md").c_str()), 0);

  RunOutput preview = vestak({"baste"});
  ASSERT_EQ(preview.status, 0) << preview.err;
  EXPECT_EQ(PlainRowOf(preview.out, "SECURITY.md"), "would copy: SECURITY.md");
  EXPECT_TRUE(isLink("SECURITY.md"));

  RunOutput applied = vestak({"alter"});
  ASSERT_EQ(applied.status, 0) << applied.err;
  EXPECT_EQ(PlainRowOf(applied.out, "SECURITY.md"), "copied: SECURITY.md");
  EXPECT_FALSE(isLink("SECURITY.md"));
  EXPECT_THAT(repo.ReadFile("SECURITY.md"), HasSubstr("security/advisories/new"));
  // Opening SECURITY.md for writing through the link would have changed this file.
  EXPECT_EQ(outside.ReadFile("policy.md"), "outside\n");
}

// A hard link cannot be told from an ordinary file by its type, so isLink() would be false for it.
// What gives it away is the link count: one name in `outside` and one in the clone make 2.
TEST_F(SwatchesTest, AFileWithAnotherNameOutsideTheProjectIsNotWrittenThrough) {
  ASSERT_EQ(vestak({"alter"}).status, 0);
  outside.WriteFile("shared.md", "shared\n");
  // link() fails if the new name exists, so the CONTRIBUTING.md of the first run has to go first.
  // Both directories must also be on one file system, or link() fails and the test stops.
  ASSERT_EQ(::unlink(repo.Join("CONTRIBUTING.md").c_str()), 0);
  ASSERT_EQ(::link(outside.Join("shared.md").c_str(), repo.Join("CONTRIBUTING.md").c_str()), 0);
  for (const char* command : {"baste", "alter"}) {
    RunOutput r = vestak({command});
    EXPECT_EQ(r.status, 1) << command;
    EXPECT_THAT(r.err, HasSubstr("\"CONTRIBUTING.md\" has 2 hard links")) << command;
  }
  EXPECT_EQ(outside.ReadFile("shared.md"), "shared\n");
}

}  // namespace
}  // namespace vestak
