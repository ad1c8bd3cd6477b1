/*
 * Pins the wording of each row vocabulary and how reasons compare. The expected words are spelled
 * out again here, so rewording a table entry fails until the test is changed with it. Lookups are
 * tried with near misses, and reasons are checked through their text, which is the only state a
 * SwatchReason keeps.
 */
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "internal/platform/word_table_testing.hpp"
#include "internal/stage/row_words.hpp"

namespace vestak::stage {
namespace {

using platform::ExpectExactDistinctWords;

TEST(RowWords, SwatchCategoriesHaveTheirExactWords) {
  ExpectExactDistinctWords(kSwatchCategoryWords, {
                                                     {SwatchCategory::WouldCopy, "would copy"},
                                                     {SwatchCategory::WouldOverwrite, "would overwrite"},
                                                     {SwatchCategory::WouldUpdate, "would update"},
                                                     {SwatchCategory::WouldRemove, "would remove"},
                                                     {SwatchCategory::NoChange, "no change"},
                                                     {SwatchCategory::Skipped, "skipped"},
                                                     {SwatchCategory::Conflict, "conflict"},
                                                 });
}

TEST(RowWords, RepoSettingCategoriesHaveTheirExactWords) {
  // "would skip" is also the start of the longer scope wording, so the two stay apart only when
  // whole words are compared.
  ExpectExactDistinctWords(kRepoSettingCategoryWords,
                           {
                               {RepoSettingCategory::WouldSet, "would set"},
                               {RepoSettingCategory::NoChange, "no change"},
                               {RepoSettingCategory::WouldSkip, "would skip"},
                               {RepoSettingCategory::WouldSkipScope, "would skip (insufficient scope)"},
                           });
}

TEST(RowWords, LabelCategoriesHaveTheirExactWords) {
  // Two of these words also occur in the repository-setting table; words need to be distinct
  // within one table, not across tables.
  ExpectExactDistinctWords(kLabelCategoryWords, {
                                                    {LabelCategory::WouldCreate, "would create"},
                                                    {LabelCategory::WouldUpdate, "would update"},
                                                    {LabelCategory::NoChange, "no change"},
                                                    {LabelCategory::WouldSkipScope, "would skip (insufficient scope)"},
                                                });
}

TEST(RowWords, NamedReasonsHaveTheirExactWords) {
  const std::vector<std::pair<NamedReason, std::string>> want = {
      {NamedReason::ModeNever, "mode never"},
      {NamedReason::NotConfigured, "not configured or mode never"},
      {NamedReason::NotOwned, "not owned by Vestak"},
      {NamedReason::ExistingRootPreserved, "existing root preserved"},
      {NamedReason::ExistingSharedPreserved, "existing shared settings preserved"},
      {NamedReason::FirstFitExists, "first-fit, exists"},
      {NamedReason::WaitsForRemote, "waits for a remote"},
  };
  // Fatal on purpose: the loop indexes the table by positions of the expected list, so a shorter
  // table would be read past its end. A longer one means a reason that has no expected word here.
  ASSERT_EQ(want.size(), kNamedReasonWords.Entries.size());
  std::set<std::string_view> seen;
  for (std::size_t i = 0; i < want.size(); ++i) {
    const auto& [r, text] = want[i];
    // The order of the entries is pinned too, not just the pairing of reason and word.
    EXPECT_EQ(kNamedReasonWords.Entries[i].first, r) << text;
    EXPECT_EQ(word(r), text);
    // The insert reports false for a word already seen. A repeat would make two named reasons
    // indistinguishable, since SwatchReason::is compares text.
    EXPECT_TRUE(seen.insert(word(r)).second) << "repeated word " << text;
    std::ostringstream printed;
    printed << SwatchReason(r);
    EXPECT_EQ(printed.str(), text);
  }
}

TEST(RowWords, AWordOutsideATableIsNotFound) {
  // A valid word of another table is still unknown to this one.
  EXPECT_FALSE(kSwatchCategoryWords.find("would set").has_value());
  EXPECT_FALSE(kSwatchCategoryWords.find("Would copy").has_value());
  EXPECT_FALSE(kSwatchCategoryWords.find("would copy ").has_value());
  EXPECT_FALSE(kRepoSettingCategoryWords.find("would skip (insufficient scope").has_value());
  // No label category has an empty word, unlike the setting sections, where "" names the general
  // settings.
  EXPECT_FALSE(kLabelCategoryWords.find("").has_value());
  // A value outside the enumeration yields an empty word instead of a read outside the table.
  EXPECT_EQ(word(static_cast<SwatchCategory>(99)), "");
}

TEST(SwatchReason, NamedAndTextReasonsCompareByTheirWords) {
  EXPECT_TRUE(SwatchReason().empty());
  EXPECT_TRUE(SwatchReason(NamedReason::FirstFitExists).is(NamedReason::FirstFitExists));
  EXPECT_FALSE(SwatchReason(NamedReason::FirstFitExists).is(NamedReason::ModeNever));
  // A reason made at run time that reads like a named one is that reason.
  EXPECT_TRUE(SwatchReason::Text("mode never").is(NamedReason::ModeNever));
  // Equality compares the stored text, so how a reason was made leaves no trace.
  EXPECT_EQ(SwatchReason::Text("mode never"), SwatchReason(NamedReason::ModeNever));
  EXPECT_FALSE(SwatchReason::Text("a policy's own words").is(NamedReason::NotOwned));
  EXPECT_EQ(SwatchReason::Text("a policy's own words").text(), "a policy's own words");
  EXPECT_NE(SwatchReason::Text("x"), SwatchReason());
}

}  // namespace
}  // namespace vestak::stage
