/*
 * Checks which source wins for description and homepage when GitHub metadata, a given description,
 * declared values and defaults meet. Homepage and InferredHomepage are looked at together, because
 * the pair decides whether a later merge may replace the homepage.
 */
#include <gtest/gtest.h>

#include "internal/config/repo_metadata.hpp"

namespace vestak::config {
namespace {

// Sets both fields, so an empty argument means present but empty, not absent.
model::RepositorySettings metadata(std::string description, std::string homepage) {
  model::RepositorySettings m;
  m.Description = std::move(description);
  m.Homepage = std::move(homepage);
  return m;
}

TEST(MergeRepoMetadataTest, TakesDescriptionAndInfersHomepage) {
  Config cfg;
  MergeRepoMetadata(cfg, metadata("From GitHub", "https://example.org"), std::nullopt);
  ASSERT_TRUE(cfg.Repository.has_value());
  EXPECT_EQ(cfg.Repository->Description, "From GitHub");
  EXPECT_EQ(cfg.Repository->Homepage, "https://example.org");
  EXPECT_EQ(cfg.InferredHomepage, "https://example.org");
  EXPECT_FALSE(HomepageDeclared(cfg));
}

TEST(MergeRepoMetadataTest, GivenDescriptionWinsEvenWhenEmpty) {
  Config cfg;
  // std::string() makes an optional that holds empty text, unlike std::nullopt, so it replaces
  // "From GitHub".
  MergeRepoMetadata(cfg, metadata("From GitHub", ""), std::string());
  EXPECT_EQ(cfg.Repository->Description, "");
  EXPECT_EQ(cfg.Repository->Homepage, "");
}

TEST(MergeRepoMetadataTest, OwnHomepageStays) {
  Config cfg;
  cfg.Repository.emplace();
  cfg.Repository->Homepage = "https://mine.example";
  MergeRepoMetadata(cfg, metadata("d", "https://theirs.example"), std::nullopt);
  EXPECT_EQ(cfg.Repository->Homepage, "https://mine.example");
  // The homepage was declared, so nothing is recorded as inferred.
  EXPECT_EQ(cfg.InferredHomepage, "");

  // A homepage that was inferred before is replaced by the new one.
  cfg.InferredHomepage = "https://mine.example";
  MergeRepoMetadata(cfg, metadata("d", "https://theirs.example"), std::nullopt);
  EXPECT_EQ(cfg.Repository->Homepage, "https://theirs.example");
  EXPECT_EQ(cfg.InferredHomepage, "https://theirs.example");
}

TEST(ApplyRepoDefaultsTest, FillsOnlyAbsentKeysWithNonEmptyDefaults) {
  Config cfg;
  ApplyRepoDefaults(cfg, "project", "");
  ASSERT_TRUE(cfg.Repository.has_value());
  EXPECT_EQ(cfg.Repository->Description, "project");
  EXPECT_FALSE(cfg.Repository->Homepage.has_value());
  EXPECT_EQ(cfg.InferredHomepage, "");

  // Present but empty counts as declared, while the homepage, still absent, is filled by the same
  // call.
  cfg.Repository->Description = "";
  ApplyRepoDefaults(cfg, "other", "https://example.org");
  EXPECT_EQ(cfg.Repository->Description, "") << "a declared empty description stays";
  EXPECT_EQ(cfg.Repository->Homepage, "https://example.org");
  EXPECT_EQ(cfg.InferredHomepage, "https://example.org");

  // Empty defaults still create the section but leave its description absent, not set to empty
  // text.
  Config none;
  ApplyRepoDefaults(none, "", "");
  ASSERT_TRUE(none.Repository.has_value());
  EXPECT_FALSE(none.Repository->Description.has_value());
}

}  // namespace
}  // namespace vestak::config
