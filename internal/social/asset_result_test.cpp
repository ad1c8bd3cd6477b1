/*
 * Pins the words of the asset statuses, so that changing, dropping or doubling one in the table
 * fails here.
 */
#include <gtest/gtest.h>

#include "internal/platform/word_table_testing.hpp"
#include "internal/social/asset_result.hpp"

namespace vestak::social {
namespace {

TEST(AssetStatusWords, EveryStatusHasItsExactDistinctWord) {
  platform::ExpectExactDistinctWords(kAssetStatusWords, {
                                                            {AssetStatus::Created, "created"},
                                                            {AssetStatus::Updated, "updated"},
                                                            {AssetStatus::Unchanged, "unchanged"},
                                                            {AssetStatus::Skipped, "skipped"},
                                                        });
  // A dry run reports with the same words as a real run, so a "would ..." form must find no
  // status.
  EXPECT_FALSE(kAssetStatusWords.find("would create").has_value());
}

}  // namespace
}  // namespace vestak::social
