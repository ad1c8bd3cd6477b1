// The Dependabot file as a user meets it: previewed by `vestak baste`,
// published by `vestak alter`, left alone when the user owns it, and
// refreshed offline by `vestak alter --local-only`.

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
using ::testing::Not;
using testsupport::RunOutput;

constexpr const char* kMarker = "# Managed by Vestak: .github/dependabot.yml\n";

// Opened in binary mode so that the comparison is byte for byte. A file that cannot be opened
// yields an empty string, so a moved template shows up as a mismatch and not as a read error.
std::string readSource(const std::string& rel) {
  std::ifstream in(std::string(VESTAK_SOURCE_DIR) + "/" + rel, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class DependabotE2ETest : public testsupport::StandinCloneTest {
 protected:
  void SetUp() override {
    StandinCloneTest::SetUp();
    if (HasFatalFailure()) return;
    // The project uses the repository's own default configuration, so a change to that file can
    // change what these tests expect.
    repo.WriteFile(".vestak.yml", readSource("swatches/.vestak.yml"));
    ASSERT_TRUE(testsupport::CommitAll(repo.path(), "start"));
  }
  RunOutput vestak(std::vector<std::string> args) {
    return testsupport::RunBinary(args, testsupport::StandinUserEnv(server, home), repo.path());
  }
  // By default git prints just the name of a new directory. Listing each file lets the search for
  // leftover temporary names look inside a newly made `.github`.
  std::string status() {
    return testsupport::RunGit(repo.path(), {"status", "--porcelain", "--untracked-files=all"}).out;
  }
};

TEST_F(DependabotE2ETest, BastePreviewsAndAlterPublishesACheckedFile) {
  RunOutput preview = vestak({"--format", "plain", "baste"});
  ASSERT_EQ(preview.status, 0) << preview.err;
  EXPECT_EQ(testsupport::PlainRowOf(preview.out, ".github/dependabot.yml"), "would copy: .github/dependabot.yml");
  // The default configuration declares Go off.
  EXPECT_THAT(preview.out, HasSubstr("The selected Dependabot ecosystems are `github-actions` and `nix`."));
  EXPECT_EQ(status(), "");

  RunOutput applied = vestak({"--format", "plain", "alter"});
  ASSERT_EQ(applied.status, 0) << applied.err;
  EXPECT_EQ(testsupport::PlainRowOf(applied.out, ".github/dependabot.yml"), "copied: .github/dependabot.yml");
  const std::string file = repo.ReadFile(".github/dependabot.yml");
  // With Go off the template without Go is chosen, and the marker line is put in front of it.
  EXPECT_EQ(file, kMarker + readSource("swatches/go/dependabot-disabled.yml"));
  // Needs yamllint on the PATH. With --strict a mere warning also gives a non-zero status.
  RunOutput lint = testsupport::RunCommand(
      {"yamllint", "--strict", "-c", std::string(VESTAK_SOURCE_DIR) + "/internal/swatch/testdata/yamllint.yml",
       repo.Join(".github/dependabot.yml")});
  EXPECT_EQ(lint.status, 0) << lint.out << lint.err;
  for (const std::string& line : {std::string(".vestak-dependabot-parent-"), std::string(".tmp-")}) {
    EXPECT_THAT(status(), Not(HasSubstr(line)));
  }

  RunOutput again = vestak({"--format", "plain", "alter"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(testsupport::PlainRowOf(again.out, ".github/dependabot.yml"), "no change: .github/dependabot.yml");
}

TEST_F(DependabotE2ETest, AUsersOwnFileIsKeptByteForByte) {
  // The CRLF line ends and the trailing comment would hardly survive parsing and rewriting, so
  // equal bytes show that the file was left alone. It has no marker line, which makes it the
  // user's.
  const std::string mine = "version: 2\r\nupdates: []  # mine\r\n";
  repo.WriteFile(".github/dependabot.yml", mine);
  RunOutput applied = vestak({"--verbose", "alter"});
  ASSERT_EQ(applied.status, 0) << applied.err;
  EXPECT_EQ(repo.ReadFile(".github/dependabot.yml"), mine);
  EXPECT_THAT(applied.out, HasSubstr("not owned by Vestak"));
  EXPECT_THAT(applied.out, HasSubstr("adopt Vestak's Dependabot templates"));
}

TEST_F(DependabotE2ETest, AnAlternateFileStopsTheRunWithItsRemedy) {
  repo.WriteFile(".github/dependabot.yaml", "version: 2\n");
  RunOutput r = vestak({"--format", "plain", "alter"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("vestak: error: dependabot destination \".github/dependabot.yml\" conflicts: the "
                               "alternate .github/dependabot.yaml entry exists\n"));
  EXPECT_THAT(r.out, HasSubstr("Resolve `.github/dependabot.yaml`, then run `vestak baste` again."));
  // The run does not put a second file beside the alternate one; the user has to resolve the
  // conflict first.
  EXPECT_FALSE(repo.Exists(".github/dependabot.yml"));
}

// No stand-in, no token, no GitHub host, no remote: the refresh needs none.
class LocalOnlyE2ETest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testsupport::InitGitRepo(repo.path()));
    repo.WriteFile(".vestak.yml", readSource("swatches/.vestak.yml"));
  }
  RunOutput vestak(std::vector<std::string> args) {
    return testsupport::RunBinary(args, testsupport::MinimalEnv({"HOME=" + home.path(), "TERM=dumb"}), repo.path());
  }
  testsupport::TempDir home;
  testsupport::TempDir repo;
};

TEST_F(LocalOnlyE2ETest, RefreshesTheOwnedDependabotFileOffline) {
  // The marker makes this file Vestak's own and so open to replacement, while the outdated body
  // gives the refresh something to change.
  repo.WriteFile(".github/dependabot.yml", std::string(kMarker) + "version: 2\nupdates: []\n");
  RunOutput r = vestak({"--format", "plain", "alter", "--local-only", "--path", ".github/dependabot.yml"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "updated .github/dependabot.yml\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(repo.ReadFile(".github/dependabot.yml"), kMarker + readSource("swatches/go/dependabot-disabled.yml"));

  RunOutput again = vestak({"--format", "plain", "alter", "--local-only", "--path", ".github/dependabot.yml"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out, "no local changes\n");
}

TEST_F(LocalOnlyE2ETest, RefreshesTheOwnedJustFragmentAndRefusesADisabledGoHook) {
  repo.WriteFile("just/vestak.just", "# Managed by Vestak: just/vestak.just\nold\n");
  // Marked as owned as well, so the later refusal cannot be put down to ownership and must come
  // from the configuration.
  repo.WriteFile("nix/hooks/go.nix", "# Managed by Vestak: nix/hooks/go.nix\nold\n");
  RunOutput r = vestak({"--format", "plain", "alter", "--local-only", "--path", "just/vestak.just"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "updated just/vestak.just\n");
  EXPECT_THAT(repo.ReadFile("just/vestak.just"), ::testing::StartsWith("# Managed by Vestak: just/vestak.just\n"));
  EXPECT_THAT(repo.ReadFile("just/vestak.just"), Not(HasSubstr("old\n")));
  // The default configuration declares Go off: its hook is not refreshed,
  // and neither is the Just fragment requested beside it.
  repo.WriteFile("just/vestak.just", "# Managed by Vestak: just/vestak.just\nold\n");
  // The permitted path comes first on purpose: if files were written one at a time, it would
  // already be refreshed when the second path is refused.
  RunOutput go = vestak({"alter", "--local-only", "--path", "just/vestak.just", "--path", "nix/hooks/go.nix"});
  EXPECT_EQ(go.status, 1);
  EXPECT_EQ(go.err, "vestak: error: local-only destination \"nix/hooks/go.nix\" is not enabled in the config\n");
  EXPECT_EQ(repo.ReadFile("just/vestak.just"), "# Managed by Vestak: just/vestak.just\nold\n");
}

TEST_F(LocalOnlyE2ETest, RefusesAPathOutsideTheOwnedThree) {
  RunOutput r = vestak({"alter", "--local-only", "--path", "justfile"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "vestak: error: path \"justfile\" is not supported by local-only alteration\n");
  EXPECT_FALSE(repo.Exists("justfile"));
}

}  // namespace
}  // namespace vestak
