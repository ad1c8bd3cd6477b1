/*
 * Checks the repository target's notice and the section words. A string writer captures what a
 * target writes, while the section cases walk the word table itself, so an added entry is covered
 * without editing the loop.
 */
#include <gtest/gtest.h>

#include "internal/platform/writer.hpp"
#include "internal/stage/results.hpp"

namespace vestak::stage {
namespace {

TEST(RepoTargetTest, MissingRepoWithoutAWriterStillReportsTrue) {
  RepoTarget target;
  // Stderr is still null here, so the notice goes to the discarding writer.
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

TEST(SettingSection, EveryRowSectionWordNamesItsSection) {
  for (const auto& [section, text] : kSettingSectionWords.Entries) {
    EXPECT_EQ(settingSection(text), section) << text;
    EXPECT_EQ(word(section), text);
  }
  // The general settings also answer to their configuration key.
  EXPECT_EQ(settingSection("repository"), SettingSection::General);
  EXPECT_EQ(settingKeyPrefix(""), "repository");
  EXPECT_EQ(settingKeyPrefix("actions"), "actions");
  // Matching is exact: a capital letter or a trailing space makes a known word unknown.
  for (std::string_view other : {"sec", "Actions", "repository ", "labels"}) {
    EXPECT_FALSE(settingSection(other).has_value()) << other;
  }
}

}  // namespace
}  // namespace vestak::stage
