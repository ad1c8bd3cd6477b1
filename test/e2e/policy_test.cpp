// Language policies a project already has, as `vestak baste` and `vestak
// alter` meet them: the project's own settings are kept and reported.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "test/standin/fixture.hpp"
#include "test/support/gitrepo.hpp"
#include "test/support/process_helpers.hpp"
#include "test/support/standin_env.hpp"
#include "test/support/tempdir.hpp"

namespace vestak {
namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using testsupport::RunOutput;

std::string pythonConfig() {
  std::ifstream in(std::string(VESTAK_SOURCE_DIR) + "/swatches/.vestak.yml", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  std::string cfg = ss.str();
  size_t at = cfg.find("  python: false\n");
  EXPECT_NE(at, std::string::npos);
  return cfg.replace(at, 16, "  python: true\n");
}

class PolicyE2ETest : public testsupport::StandinCloneTest {
 protected:
  void start(const std::vector<std::pair<std::string, std::string>>& files) {
    repo.WriteFile(".vestak.yml", pythonConfig());
    for (const auto& [path, content] : files) repo.WriteFile(path, content);
    ASSERT_TRUE(testsupport::CommitAll(repo.path(), "start"));
  }
  RunOutput vestak(std::vector<std::string> args) {
    args.insert(args.begin(), {"--format", "plain"});
    return testsupport::RunBinary(args, testsupport::StandinUserEnv(server, home), repo.path());
  }
  std::string changed(const std::string& path) {
    return testsupport::RunGit(repo.path(), {"status", "--porcelain", "--", path}).out;
  }
};

TEST_F(PolicyE2ETest, AProjectsOwnRuffSettingsAreKept) {
  start({{"ruff.toml", "line-length = 120\n"}});
  RunOutput preview = vestak({"baste"});
  ASSERT_EQ(preview.status, 0) << preview.err;
  EXPECT_THAT(preview.out, MatchesRegex("(.|\n)*skipped: +ruff\\.toml \\(first-fit, exists\\)\n(.|\n)*"));
  EXPECT_THAT(preview.out, MatchesRegex("(.|\n)*would copy: +pyrightconfig\\.json\n(.|\n)*"));
  RunOutput applied = vestak({"alter"});
  ASSERT_EQ(applied.status, 0) << applied.err;
  EXPECT_EQ(repo.ReadFile("ruff.toml"), "line-length = 120\n");
  EXPECT_EQ(changed("ruff.toml"), "");
}

TEST_F(PolicyE2ETest, RuffSettingsUnderAnotherNameAreNotJoinedByTheSwatch) {
  start({{"pyproject.toml", "[tool.ruff]\nline-length = 120\n"}});
  RunOutput preview = vestak({"baste"});
  ASSERT_EQ(preview.status, 0) << preview.err;
  const std::string reason = "existing Python policy preserved: " + repo.path() + "/pyproject.toml";
  EXPECT_THAT(preview.out, HasSubstr("ruff.toml (" + reason + ")\n"));
  RunOutput applied = vestak({"alter"});
  ASSERT_EQ(applied.status, 0) << applied.err;
  EXPECT_FALSE(repo.Exists("ruff.toml"));
  EXPECT_TRUE(repo.Exists("pyrightconfig.json"));
}

}  // namespace
}  // namespace vestak
