/*
 * Checks how declared setup settings turn into report rows, and how those rows then pick the keys
 * to send. Both tests feed small declared and live records to the compare functions and need no
 * network or config file.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/settings/setting_rows.hpp"
#include "internal/settings/setup_stages.hpp"
#include "internal/stage/row_words_testing.hpp"

namespace vestak::settings {
namespace {

using ::testing::IsEmpty;

TEST(SetupStagesTest, LanguagesCompareAsSortedSetsAndOnlyChangedKeysAreSent) {
  model::CodeScanningSettings declared;
  declared.QuerySuite = "extended";
  declared.Languages = {"go", "actions"};
  model::CodeScanningSettings live;
  live.QuerySuite = "default";
  live.Languages = {"actions", "go"};
  auto rows = compareCodeScanning(declared, live);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].Field, "query_suite");
  EXPECT_EQ(rows[0].Category, "would set");
  EXPECT_EQ(rows[0].Before, "default");
  EXPECT_EQ(rows[1].Field, "languages");
  EXPECT_EQ(rows[1].Category, "no change");
  EXPECT_EQ(rows[1].Value, "actions, go");
  EXPECT_EQ(rows[1].Before, "actions, go");
  EXPECT_EQ(rows[1].Section, "code_scanning");

  // The rows drive the selection: query_suite is kept because its row says "would set", while
  // languages is dropped because its row says "no change".
  model::CodeScanningSettings changed = changedSettings(declared, rows, model::CodeScanningSettingFields);
  EXPECT_EQ(changed.QuerySuite, "extended");
  EXPECT_FALSE(changed.Languages.has_value());
}

TEST(SetupStagesTest, UndeclaredKeysAndEmptyLanguagesGiveNoRows) {
  model::CodeQualitySettings declared;
  // An optional that holds an empty list counts like an absent one, so it gives no row.
  declared.Languages = std::vector<std::string>{};
  EXPECT_THAT(compareCodeQuality(declared, {}), IsEmpty());

  declared.State = "configured";
  auto rows = compareCodeQuality(declared, {});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].Category, "would set") << "an absent setup makes every declared key a change";
  EXPECT_EQ(rows[0].Before, "");
}

}  // namespace
}  // namespace vestak::settings
