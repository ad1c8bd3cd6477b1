#include "internal/social/asset_result.hpp"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace vestak::social {
namespace {

TEST(AssetStatusWords, EveryStatusHasItsExactDistinctWord) {
  const std::vector<std::pair<AssetStatus, std::string>> want = {
      {AssetStatus::Created, "created"},
      {AssetStatus::Updated, "updated"},
      {AssetStatus::Unchanged, "unchanged"},
      {AssetStatus::Skipped, "skipped"},
  };
  ASSERT_EQ(want.size(), kAssetStatusWords.Entries.size());
  std::set<std::string_view> seen;
  for (std::size_t i = 0; i < want.size(); ++i) {
    const auto& [status, text] = want[i];
    EXPECT_EQ(kAssetStatusWords.Entries[i].first, static_cast<AssetStatus>(i)) << text;
    EXPECT_EQ(word(status), text);
    std::ostringstream printed;
    printed << status;
    EXPECT_EQ(printed.str(), text);
    EXPECT_EQ(kAssetStatusWords.find(text), status);
    EXPECT_TRUE(seen.insert(word(status)).second) << text;
  }
  EXPECT_FALSE(kAssetStatusWords.find("would create").has_value());
}

}  // namespace
}  // namespace vestak::social
