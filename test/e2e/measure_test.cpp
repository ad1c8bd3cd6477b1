// `vestak measure` as a user runs it: after `vestak alter` in a real
// working tree, read-only, with its plain rows and its report.

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "test/standin/fixture.hpp"
#include "test/support/gitrepo.hpp"
#include "test/support/process_helpers.hpp"
#include "test/support/standin_env.hpp"
#include "test/support/tempdir.hpp"

namespace vestak {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;
using testsupport::RunOutput;

// Checks that `measure` reports on a project without changing it. The fixture fills a committed
// tree through `alter`, using the configuration template from the source directory; its tests then
// compare listings, or damage the tree and look for the matching rows. The tests outside the
// fixture need no server and use a bare directory: without a configuration, with a broken one, or
// removed while it is the working directory. The reader below returns a file's exact bytes, or an
// empty string if it cannot be opened.
std::string readSource(const std::string& rel) {
  std::ifstream in(std::string(VESTAK_SOURCE_DIR) + "/" + rel, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Candidates rather than a list of what must exist: the test passes over those that `alter` did
// not write.
const std::vector<std::string> kHealthFiles = {
    "SECURITY.md", "CODE_OF_CONDUCT.md", "CONTRIBUTING.md", "SUPPORT.md", ".github/FUNDING.yml",
    ".github/dependabot.yml", ".github/ISSUE_TEMPLATE/bug_report.yml", ".github/ISSUE_TEMPLATE/feature_request.yml",
    ".github/ISSUE_TEMPLATE/config.yml", ".github/pull_request_template.md"};

class MeasureE2ETest : public testsupport::StandinCloneTest {
 protected:
  // A fatal failure in the base set-up ends only that function, so it is checked before the tree
  // is used. The template's modes agree with the defaults, which is why the first test can expect
  // no drift rows.
  void SetUp() override {
    StandinCloneTest::SetUp();
    if (HasFatalFailure()) return;
    repo.WriteFile(".vestak.yml", readSource("swatches/.vestak.yml"));
    repo.WriteFile("README.md", "# hello\n");
    ASSERT_TRUE(testsupport::CommitAll(repo.path(), "start"));
    RunOutput altered = vestak({"alter"});
    ASSERT_EQ(altered.status, 0) << altered.err;
  }
  RunOutput vestak(std::vector<std::string> args) {
    return testsupport::RunBinary(args, testsupport::StandinUserEnv(server, home), repo.path());
  }
  // Every entry below the project with its type, size and modification time.
  std::string listing() {
    // Modification times go down to the nanosecond, so even a file rewritten with the same bytes
    // changes the listing. Links are described themselves, not their targets.
    std::string out;
    for (const auto& e : fs::recursive_directory_iterator(repo.path())) {
      struct stat st {};
      ::lstat(e.path().c_str(), &st);
      out += e.path().string() + " " + std::to_string(st.st_mode) + " " + std::to_string(st.st_size) + " " +
             std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + "\n";
    }
    return out;
  }
};

TEST_F(MeasureE2ETest, AfterAlterEveryWrittenHealthFileIsPresentAndNothingChanges) {
  const std::string before = listing();
  RunOutput r = vestak({"--format", "plain", "measure"});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const std::string& path : kHealthFiles) {
    if (!repo.Exists(path)) continue;
    // The leading newline ties the match to the start of a row.
    EXPECT_THAT(r.out, HasSubstr("\npresent:        " + path + "\n")) << path;
  }
  EXPECT_THAT(r.out, HasSubstr("missing:        .github/pull_request_template.md\n")) << "mode never: not written";
  // The licence text from GitHub's catalogue still holds its template words.
  EXPECT_THAT(r.out, HasSubstr("warning:        LICENSE (contains unresolved placeholders)\n"));
  for (const char* drift : {"not-configured:", "config-only:", "mode-differs:"}) {
    EXPECT_THAT(r.out, Not(HasSubstr(drift))) << r.out;
  }
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(listing(), before) << "measure changed the tree";
}

// Starts from the clean state left by the set-up and makes two changes: one file is deleted, and
// one configured mode is moved away from its default.
TEST_F(MeasureE2ETest, AMissingFileAndADriftingModeNeedAttention) {
  ASSERT_EQ(::unlink(repo.Join("SECURITY.md").c_str()), 0);
  std::string cfg = repo.ReadFile(".vestak.yml");
  const std::string entry = "  - path: .github/ISSUE_TEMPLATE/bug_report.yml\n    alteration: always\n";
  size_t at = cfg.find(entry);
  // The entry must match the template to the space. If the template changes, the test stops here
  // instead of measuring an unedited configuration.
  ASSERT_NE(at, std::string::npos);
  repo.WriteFile(".vestak.yml", cfg.replace(at, entry.size(),
                                            "  - path: .github/ISSUE_TEMPLATE/bug_report.yml\n    alteration: first-fit\n"));

  RunOutput plain = vestak({"--format", "plain", "measure"});
  // Missing files and differing modes are findings, not errors, so the status stays 0.
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_THAT(plain.out, HasSubstr("\nmissing:        SECURITY.md\n"));
  EXPECT_THAT(plain.out,
              HasSubstr("mode-differs:   .github/ISSUE_TEMPLATE/bug_report.yml (config: first-fit, default: always)\n"));

  RunOutput report = vestak({"measure"});
  ASSERT_EQ(report.status, 0) << report.err;
  size_t attention = report.out.find("Needs attention");
  ASSERT_NE(attention, std::string::npos) << report.out;
  // The search starts at the heading, so the same words higher up in the report do not count.
  EXPECT_NE(report.out.find("SECURITY.md: missing", attention), std::string::npos) << report.out;
  EXPECT_NE(report.out.find(".github/ISSUE_TEMPLATE/bug_report.yml: mode-differs", attention), std::string::npos)
      << report.out;
}

TEST(MeasureWithoutConfig, ShowsTheHealthRowsAndTheHint) {
  testsupport::TempDir dir;
  RunOutput r = testsupport::RunBinary({"--format", "plain", "measure"}, testsupport::MinimalEnv({"TERM=dumb"}),
                                       dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  // The pattern has to match the whole output, so this fixes the first row and lets the last group
  // take the rest.
  EXPECT_THAT(r.out, MatchesRegex("missing:        \\.github/FUNDING\\.yml\n(.|\n)*"));
  EXPECT_THAT(r.out, HasSubstr("warning:        README.md (not managed by vestak)\n\nNo .vestak.yml found. Run "));
  // The list is never closed, so the YAML cannot be parsed. The run must fail before it prints a
  // row.
  dir.WriteFile(".vestak.yml", "swatches: [\n");
  RunOutput failed = testsupport::RunBinary({"measure"}, testsupport::MinimalEnv({"TERM=dumb"}), dir.path());
  EXPECT_EQ(failed.status, 1);
  EXPECT_THAT(failed.err, ::testing::StartsWith("vestak: error: loading config: "));
  EXPECT_EQ(failed.out, "");
}

TEST(MeasureWithoutConfig, AWorkingDirectoryThatIsGoneIsNamedWithTheRealCall) {
  testsupport::TempDir dir;
  const std::string gone = dir.Join("gone");
  ASSERT_EQ(::mkdir(gone.c_str(), 0755), 0);
  // The shell enters the directory, removes it and then replaces itself with the program, which so
  // inherits a working directory that no longer exists. The extra `sh` fills `$0`, making the
  // directory `$1` and the program `$2`.
  RunOutput r = testsupport::RunCommand(
      {"sh", "-c", "cd \"$1\" && rmdir \"$1\" && exec \"$2\" --format plain measure", "sh", gone,
       testsupport::VestakBinary()},
      testsupport::MinimalEnv({"TERM=dumb"}));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "vestak: error: getting working directory: getcwd .: no such file or directory\n");
}

}  // namespace
}  // namespace vestak
