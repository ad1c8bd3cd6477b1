#include "internal/stage/row_words.hpp"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "internal/stage/row_words_testing.hpp"

namespace vestak::stage {
namespace {

// Every enumerator of a table, by its position: a table missing one, or
// listing one twice, leaves a gap or a repeat here.
template <class E, std::size_t N>
void ExpectCompleteAndDistinct(const platform::WordTable<E, N>& table) {
  std::set<std::string_view> words;
  for (std::size_t i = 0; i < N; ++i) {
    EXPECT_EQ(table.Entries[i].first, static_cast<E>(i)) << "entry " << i << " is out of enumerator order";
    EXPECT_FALSE(table.Entries[i].second.empty()) << "entry " << i;
    EXPECT_TRUE(words.insert(table.Entries[i].second).second) << "repeated word " << table.Entries[i].second;
    EXPECT_EQ(table.find(table.Entries[i].second), table.Entries[i].first) << table.Entries[i].second;
  }
}

template <class E>
std::string printed(const E& value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

TEST(RowWords, SwatchCategoriesHaveTheirExactWords) {
  const std::vector<std::pair<SwatchCategory, std::string>> want = {
      {SwatchCategory::WouldCopy, "would copy"},     {SwatchCategory::WouldOverwrite, "would overwrite"},
      {SwatchCategory::WouldUpdate, "would update"}, {SwatchCategory::WouldRemove, "would remove"},
      {SwatchCategory::NoChange, "no change"},       {SwatchCategory::Skipped, "skipped"},
      {SwatchCategory::Conflict, "conflict"},
  };
  ASSERT_EQ(want.size(), kSwatchCategoryWords.Entries.size());
  for (const auto& [c, text] : want) {
    EXPECT_EQ(word(c), text);
    EXPECT_EQ(printed(c), text);
  }
  ExpectCompleteAndDistinct(kSwatchCategoryWords);
}

TEST(RowWords, RepoSettingCategoriesHaveTheirExactWords) {
  const std::vector<std::pair<RepoSettingCategory, std::string>> want = {
      {RepoSettingCategory::WouldSet, "would set"},
      {RepoSettingCategory::NoChange, "no change"},
      {RepoSettingCategory::WouldSkip, "would skip"},
      {RepoSettingCategory::WouldSkipScope, "would skip (insufficient scope)"},
  };
  ASSERT_EQ(want.size(), kRepoSettingCategoryWords.Entries.size());
  for (const auto& [c, text] : want) {
    EXPECT_EQ(word(c), text);
    EXPECT_EQ(printed(c), text);
  }
  ExpectCompleteAndDistinct(kRepoSettingCategoryWords);
}

TEST(RowWords, LabelCategoriesHaveTheirExactWords) {
  const std::vector<std::pair<LabelCategory, std::string>> want = {
      {LabelCategory::WouldCreate, "would create"},
      {LabelCategory::WouldUpdate, "would update"},
      {LabelCategory::NoChange, "no change"},
      {LabelCategory::WouldSkipScope, "would skip (insufficient scope)"},
  };
  ASSERT_EQ(want.size(), kLabelCategoryWords.Entries.size());
  for (const auto& [c, text] : want) {
    EXPECT_EQ(word(c), text);
    EXPECT_EQ(printed(c), text);
  }
  ExpectCompleteAndDistinct(kLabelCategoryWords);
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
  ASSERT_EQ(want.size(), kNamedReasonWords.Entries.size());
  for (const auto& [r, text] : want) {
    EXPECT_EQ(word(r), text);
    EXPECT_EQ(SwatchReason(r).text(), text);
    EXPECT_EQ(printed(SwatchReason(r)), text);
  }
  ExpectCompleteAndDistinct(kNamedReasonWords);
}

TEST(RowWords, AWordOutsideATableIsNotFound) {
  EXPECT_FALSE(kSwatchCategoryWords.find("would set").has_value());
  EXPECT_FALSE(kSwatchCategoryWords.find("Would copy").has_value());
  EXPECT_FALSE(kSwatchCategoryWords.find("would copy ").has_value());
  EXPECT_FALSE(kRepoSettingCategoryWords.find("would skip (insufficient scope").has_value());
  EXPECT_FALSE(kLabelCategoryWords.find("").has_value());
  EXPECT_EQ(word(static_cast<SwatchCategory>(99)), "");
}

TEST(SwatchReason, NamedAndTextReasonsCompareByTheirWords) {
  EXPECT_TRUE(SwatchReason().empty());
  EXPECT_TRUE(SwatchReason(NamedReason::FirstFitExists).is(NamedReason::FirstFitExists));
  EXPECT_FALSE(SwatchReason(NamedReason::FirstFitExists).is(NamedReason::ModeNever));
  // A reason made at run time that reads like a named one is that reason.
  EXPECT_TRUE(SwatchReason::Text("mode never").is(NamedReason::ModeNever));
  EXPECT_EQ(SwatchReason::Text("mode never"), SwatchReason(NamedReason::ModeNever));
  EXPECT_FALSE(SwatchReason::Text("a policy's own words").is(NamedReason::NotOwned));
  EXPECT_EQ(SwatchReason::Text("a policy's own words").text(), "a policy's own words");
  EXPECT_NE(SwatchReason::Text("x"), SwatchReason());
}

}  // namespace
}  // namespace vestak::stage
