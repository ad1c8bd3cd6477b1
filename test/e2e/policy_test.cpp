// Language policies a project already has, as `vestak baste` and `vestak
// alter` meet them: the project's own settings are kept and reported.

#include <filesystem>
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
using testsupport::RunOutput;

// Checks that lint and format settings a project already has survive `baste` and `alter`, and that
// the run says why it held its own files back. Configurations come from the shipped sample, with
// one language switched on by the text replacement here. PolicyE2ETest::start commits that
// configuration with the project's files, and the tests then compare report rows, warnings, file
// contents and git's view of the files with that commit.
std::string configWith(const std::string& from, const std::string& to) {
  std::ifstream in(std::string(VESTAK_SOURCE_DIR) + "/swatches/.vestak.yml", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  std::string cfg = ss.str();
  size_t at = cfg.find(from);
  // A missing sample file ends up here too, as an empty text in which nothing is found. ASSERT
  // cannot be used in a function that returns a value, so the text is returned unchanged and the
  // test goes on, already marked as failed.
  EXPECT_NE(at, std::string::npos) << from;
  // Replaces the first match only. The indent and the newline belong to the search text, so "
  // python: false\n" gives way to "  python: true\n" and the rest of the sample stays as shipped.
  return at == std::string::npos ? cfg : cfg.replace(at, from.size(), to);
}

std::string pythonConfig() { return configWith("  python: false\n", "  python: true\n"); }

class PolicyE2ETest : public testsupport::StandinCloneTest {
 protected:
  // The listed files are written after the configuration and go into the same commit, which is the
  // state that changed() later compares against.
  void start(const std::vector<std::pair<std::string, std::string>>& files, const std::string& cfg = pythonConfig()) {
    repo.WriteFile(".vestak.yml", cfg);
    for (const auto& [path, content] : files) repo.WriteFile(path, content);
    ASSERT_TRUE(testsupport::CommitAll(repo.path(), "start"));
  }
  // Takes the arguments by value so that the format option can be put in front: {"baste"} runs as
  // `--format plain baste`.
  RunOutput vestak(std::vector<std::string> args) {
    args.insert(args.begin(), {"--format", "plain"});
    return testsupport::RunBinary(args, testsupport::StandinUserEnv(server, home), repo.path());
  }
  /// The project directory as the inspectors name it: its links resolved.
  std::string resolved() { return std::filesystem::canonical(repo.path()).string(); }
  // An empty result means the path is as committed, but also that it never existed, so the tests
  // read the file as well.
  std::string changed(const std::string& path) {
    return testsupport::RunGit(repo.path(), {"status", "--porcelain", "--", path}).out;
  }
};

TEST_F(PolicyE2ETest, AProjectsOwnRuffSettingsAreKept) {
  start({{"ruff.toml", "line-length = 120\n"}});
  RunOutput preview = vestak({"baste"});
  ASSERT_EQ(preview.status, 0) << preview.err;
  EXPECT_EQ(testsupport::PlainRowOf(preview.out, "ruff.toml"), "skipped: ruff.toml (first-fit, exists)");
  // The skip concerns one file, not the language: the Python file the project lacks is still
  // offered.
  EXPECT_EQ(testsupport::PlainRowOf(preview.out, "pyrightconfig.json"), "would copy: pyrightconfig.json");
  RunOutput applied = vestak({"alter"});
  ASSERT_EQ(applied.status, 0) << applied.err;
  EXPECT_EQ(repo.ReadFile("ruff.toml"), "line-length = 120\n");
  EXPECT_EQ(changed("ruff.toml"), "");
}

// Ruff prefers ruff.toml to pyproject.toml in the same directory, so adding one would silently
// switch off the project's settings. No file of the swatch's name exists here, so a mere check for
// it would not be enough.
TEST_F(PolicyE2ETest, RuffSettingsUnderAnotherNameAreNotJoinedByTheSwatch) {
  start({{"pyproject.toml", "[tool.ruff]\nline-length = 120\n"}});
  RunOutput preview = vestak({"baste"});
  ASSERT_EQ(preview.status, 0) << preview.err;
  // The report names the absolute path with links resolved; the plain repo path would not match
  // where the temporary directory is reached through a link.
  const std::string reason = "existing Python policy preserved: " + resolved() + "/pyproject.toml";
  EXPECT_THAT(preview.out, HasSubstr("ruff.toml (" + reason + ")\n"));
  RunOutput applied = vestak({"alter"});
  ASSERT_EQ(applied.status, 0) << applied.err;
  EXPECT_FALSE(repo.Exists("ruff.toml"));
  EXPECT_TRUE(repo.Exists("pyrightconfig.json"));
}

TEST_F(PolicyE2ETest, AnEslintOrBiomePolicyKeepsTheJavaScriptSwatchesOutWithOneWarning) {
  // An empty object is enough: the presence of biome.json counts as a policy, whatever it sets.
  start({{"biome.json", "{}\n"}}, configWith("  javascript: false\n", "  javascript: true\n"));
  RunOutput applied = vestak({"alter"});
  ASSERT_EQ(applied.status, 0) << applied.err;
  const std::string reason = "JavaScript manual adoption required; preserved " + resolved() +
                             "/biome.json: existing ESLint or Biome policy; native Oxlint/Prettier lint stays enabled, "
                             "review policy before running lint";
  const std::string warning = "warning: " + reason + "\n";
  size_t first = applied.err.find(warning);
  ASSERT_NE(first, std::string::npos) << applied.err;
  // The search resumes one character after the first hit, so any second copy of the warning would
  // be found.
  EXPECT_EQ(applied.err.find(warning, first + 1), std::string::npos) << "printed once for the three swatches";
  // The warning is printed once, but the reason is repeated in the row of each file held back.
  for (const char* path : {".oxlintrc.json", ".prettierrc.json", ".prettierignore"}) {
    EXPECT_THAT(applied.out, HasSubstr(std::string(path) + " (" + reason + ")\n")) << path;
    EXPECT_FALSE(repo.Exists(path)) << path;
  }
}

TEST_F(PolicyE2ETest, AnEditedEditorConfigIsKeptWithAWarning) {
  start({{".editorconfig", "root = true\n"}}, configWith("  shell: false\n", "  shell: true\n"));
  // Even with --recut the project's file wins. The Shell section would go into a file shared by
  // all languages, so vestak asks for a manual change.
  RunOutput applied = vestak({"alter", "--recut"});
  ASSERT_EQ(applied.status, 0) << applied.err;
  EXPECT_THAT(applied.err, HasSubstr("warning: Shell manual adoption required for " + resolved() +
                                     "/.editorconfig: shared EditorConfig needs manual review of the Shell section. "
                                     "Existing files stay unchanged\n"));
  EXPECT_EQ(repo.ReadFile(".editorconfig"), "root = true\n");
  EXPECT_EQ(changed(".editorconfig"), "");
}

}  // namespace
}  // namespace vestak
