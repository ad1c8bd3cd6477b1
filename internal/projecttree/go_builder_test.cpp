#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/projecttree/go_builder.hpp"
#include "internal/stage/stage_test_fixture.hpp"

namespace vestak::projecttree {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

const std::string kWorkflow = ".github/workflows/build-go.yml";

class GoBuilderTest : public stage::StandinStageTest {
 protected:
  // The base fixture is set up first; the placeholder stored here is text that no real rendering
  // would produce.
  void SetUp() override {
    stage::StandinStageTest::SetUp();
    cfg.Languages.emplace();
    cfg.Languages->Go = true;
    swatches[kWorkflow] = "first rendering";
  }
  // Matches the exact repository path, so requests below it are not counted.
  size_t repoReads() const {
    size_t n = 0;
    for (const auto& r : server.Log()) n += r.api_path == "/repos/octo/hello" ? 1 : 0;
    return n;
  }

  config::Config cfg;
  goSwatchMap swatches;
};

TEST_F(GoBuilderTest, RendersAgainWithTheRepositoryDefaultBranch) {
  // The empty braces in the call pass a default DefaultBranchRead, which is neither answered nor
  // refused, so the branch has to come from the server.
  server.WithModel([](standin::RepoModel& m) { m.repository["default_branch"] = "trunk"; });
  ASSERT_FALSE(resolveGoBuilder(swatches, &cfg, {}, target));
  EXPECT_THAT(swatches[kWorkflow], HasSubstr("branches: [\"trunk\"]"));
  EXPECT_THAT(swatches[kWorkflow], Not(HasSubstr("github.event.repository.default_branch) ||")));
  EXPECT_EQ(repoReads(), 1u);
}

TEST_F(GoBuilderTest, NothingToDoWithoutWorkflowOrRepository) {
  // Two early returns are covered: a map without the workflow, then a target that was not found.
  // Neither may cost a request.
  goSwatchMap none{{"Dockerfile", "x"}};
  ASSERT_FALSE(resolveGoBuilder(none, &cfg, {}, target));
  target.Found = false;
  ASSERT_FALSE(resolveGoBuilder(swatches, &cfg, {}, target));
  EXPECT_EQ(swatches[kWorkflow], "first rendering");
  EXPECT_EQ(repoReads(), 0u);
}

TEST_F(GoBuilderTest, APrivateRepositoryStillLendsItsDefaultBranch) {
  server.WithModel([](standin::RepoModel& m) {
    m.repository["private"] = true;
    m.repository["default_branch"] = "develop";
  });
  ASSERT_FALSE(resolveGoBuilder(swatches, &cfg, {}, target));
  EXPECT_THAT(swatches[kWorkflow], HasSubstr("branches: [\"develop\"]"));
}

TEST_F(GoBuilderTest, ARefusedReadKeepsTheFirstRendering) {
  // This 403 counts as a refusal, so the call succeeds without replacing anything.
  server.Script("GET", "/repos/octo/hello", {{403, {}, R"({"message":"Resource not accessible by integration"})"}});
  ASSERT_FALSE(resolveGoBuilder(swatches, &cfg, {}, target));
  EXPECT_EQ(swatches[kWorkflow], "first rendering");
}

TEST_F(GoBuilderTest, OtherReadFailuresAndMissingBranchesEndTheRun) {
  // A 500 is not among the tolerated refusals and comes back wrapped with the reading prefix.
  server.Script("GET", "/repos/octo/hello", {{500, {}, R"({"message":"boom"})"}});
  Error err = resolveGoBuilder(swatches, &cfg, {}, target);
  ASSERT_TRUE(err);
  EXPECT_THAT(err.Message(), HasSubstr("reading Go builder default branch: "));
  EXPECT_THAT(err.Message(), HasSubstr("boom"));

  // Scripted replies are dropped so that the repository model answers again.
  server.ClearScripts();
  // This name is not empty, so it passes the branch check and is rejected only by the renderer.
  server.WithModel([](standin::RepoModel& m) { m.repository["default_branch"] = "a..b"; });
  err = resolveGoBuilder(swatches, &cfg, {}, target);
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Message(), "rendering Go builder: unsafe workflow branch \"a..b\"");

  server.WithModel([](standin::RepoModel& m) { m.repository["default_branch"] = ""; });
  err = resolveGoBuilder(swatches, &cfg, {}, target);
  ASSERT_TRUE(err);
  // The reading prefix shows that the read itself reports the missing branch, before
  // resolveGoBuilder reaches its own check.
  EXPECT_EQ(err.Message(), "reading Go builder default branch: pages repository response is missing default_branch");
  EXPECT_EQ(swatches[kWorkflow], "first rendering");
}

TEST_F(GoBuilderTest, AnEarlierStagesReadLendsItsRepositoryFacts) {
  using Known = stage::DefaultBranchRead::Known;
  ASSERT_FALSE(resolveGoBuilder(swatches, &cfg, {Known::Answered, "pages-main"}, target));
  EXPECT_THAT(swatches[kWorkflow], HasSubstr("branches: [\"pages-main\"]"));

  // The call above replaced the text, so the placeholder is put back before the refused case.
  swatches[kWorkflow] = "first rendering";
  ASSERT_FALSE(resolveGoBuilder(swatches, &cfg, {Known::Refused, ""}, target));
  EXPECT_EQ(swatches[kWorkflow], "first rendering");

  // An answered but empty branch skips the read and so reaches the function's own check.
  Error err = resolveGoBuilder(swatches, &cfg, {Known::Answered, ""}, target);
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Message(), "go builder repository response is missing default_branch");
  EXPECT_EQ(repoReads(), 0u);
}

}  // namespace
}  // namespace vestak::projecttree
