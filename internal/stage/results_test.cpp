#include <gtest/gtest.h>

#include "internal/platform/writer.hpp"
#include "internal/stage/results.hpp"

namespace vestak::stage {
namespace {

TEST(RepoTargetTest, MissingRepoWithoutAWriterStillReportsTrue) {
  RepoTarget target;
  EXPECT_TRUE(target.missingRepo("Labels"));
  target.Found = true;
  platform::StringWriter w;
  target.Stderr = &w;
  EXPECT_FALSE(target.missingRepo("Labels"));
  EXPECT_EQ(w.str(), "");
}

TEST(RepoTargetTest, MissingRepoWritesTheNoticeNamingTheStage) {
  RepoTarget target;
  platform::StringWriter w;
  target.Stderr = &w;
  EXPECT_TRUE(target.missingRepo("Pages"));
  EXPECT_EQ(w.str(), "No GitHub repository context found. Pages will be applied once a remote is configured.\n");
}

}  // namespace
}  // namespace vestak::stage
