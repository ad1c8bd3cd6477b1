/*
 * Runs ProcessRetiredWorkflows on a temporary project and checks the rows, the message and what is
 * left on disk. A second directory outside the project holds link targets, which must survive
 * whatever happens to the links.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/files/rooted_test_fixture.hpp"
#include "internal/projecttree/retired_workflows.hpp"
#include "internal/stage/row_words_testing.hpp"

namespace vestak::projecttree {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using RetiredWorkflowsTest = files::RootedDirTest;

constexpr const char* kAutomerge = ".github/workflows/vestak-automerge.yml";
constexpr const char* kOld = ".github/workflows/vestak.yml";

TEST_F(RetiredWorkflowsTest, BothAreRemovedInOrderOnlyWhenApplying) {
  // Created in the reverse of the expected row order, so the order cannot come from creation.
  dir_.WriteFile(kOld, "old\n");
  dir_.WriteFile(kAutomerge, "old\n");
  stage::RowsResult<stage::SwatchResult> preview = ProcessRetiredWorkflows(dir_.path(), stage::ApplyMode::ModePreview);
  ASSERT_FALSE(preview.err) << preview.err.Message();
  std::vector<stage::SwatchResult> want = {{kAutomerge, stage::SwatchCategory::WouldRemove, {}},
                                           {kOld, stage::SwatchCategory::WouldRemove, {}}};
  EXPECT_EQ(preview.value, want);
  EXPECT_TRUE(dir_.Exists(kAutomerge));
  EXPECT_TRUE(dir_.Exists(kOld));

  stage::RowsResult<stage::SwatchResult> applied = ProcessRetiredWorkflows(dir_.path(), stage::ApplyMode::ModeApply);
  ASSERT_FALSE(applied.err) << applied.err.Message();
  EXPECT_EQ(applied.value, want);
  EXPECT_FALSE(dir_.Exists(kAutomerge));
  EXPECT_FALSE(dir_.Exists(kOld));
  // A second apply finds nothing, which gives no rows and is no error.
  EXPECT_TRUE(ProcessRetiredWorkflows(dir_.path(), stage::ApplyMode::ModeApply).value.empty());
}

TEST_F(RetiredWorkflowsTest, ALinkIsRemovedAndItsTargetKept) {
  outside_.WriteFile("target", "mine\n");
  // Made one level at a time, because the link needs its parent directories to exist.
  Mkdir(".github");
  Mkdir(".github/workflows");
  Symlink(outside_.Join("target"), kOld);
  stage::RowsResult<stage::SwatchResult> applied = ProcessRetiredWorkflows(dir_.path(), stage::ApplyMode::ModeApply);
  ASSERT_FALSE(applied.err) << applied.err.Message();
  EXPECT_THAT(applied.value, ElementsAre(stage::SwatchResult{kOld, stage::SwatchCategory::WouldRemove, {}}));
  EXPECT_FALSE(IsLink(kOld));
  EXPECT_EQ(outside_.ReadFile("target"), "mine\n");
}

TEST_F(RetiredWorkflowsTest, ADirectoryAtEitherPathStopsBeforeAnyRemoval) {
  // This path comes first in the stage's order, so a stage that deleted while still inspecting
  // would have lost it before meeting the directory.
  dir_.WriteFile(kAutomerge, "old\n");
  Mkdir(kOld);
  stage::RowsResult<stage::SwatchResult> applied = ProcessRetiredWorkflows(dir_.path(), stage::ApplyMode::ModeApply);
  EXPECT_EQ(applied.err.Message(), "retired workflow path \".github/workflows/vestak.yml\" is a directory");
  EXPECT_THAT(applied.value, IsEmpty());
  EXPECT_TRUE(dir_.Exists(kAutomerge));
  ASSERT_EQ(::rmdir(dir_.Join(kOld).c_str()), 0);
  // A FIFO is neither directory, regular file nor link, so it takes the other refusal.
  ASSERT_EQ(::mkfifo(dir_.Join(kOld).c_str(), 0644), 0);
  EXPECT_EQ(ProcessRetiredWorkflows(dir_.path(), stage::ApplyMode::ModeApply).err.Message(),
            "retired workflow path \".github/workflows/vestak.yml\" is not a regular file or symlink");
  EXPECT_TRUE(dir_.Exists(kAutomerge));
}

TEST_F(RetiredWorkflowsTest, ALinkedGithubIsRefused) {
  // A real file stands where the linked parent leads, so following the link would delete it and
  // fail the last check.
  outside_.WriteFile("workflows/vestak.yml", "theirs\n");
  Symlink(outside_.path(), ".github");
  stage::RowsResult<stage::SwatchResult> out = ProcessRetiredWorkflows(dir_.path(), stage::ApplyMode::ModeApply);
  EXPECT_EQ(out.err.Message(), "retired workflow parent \".github\" is a symlink");
  EXPECT_EQ(outside_.ReadFile("workflows/vestak.yml"), "theirs\n");
}

}  // namespace
}  // namespace vestak::projecttree
