// The catalogue's default `.vestak.yml` documents its keys with comments.
// They must say what the configuration writer says, so that a project
// reads the same value lists before and after its first `vestak fit`.

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "internal/config/config.hpp"
#include "internal/config/defaults.hpp"
#include "internal/config/writer.hpp"
#include "internal/swatch/registry.hpp"

namespace vestak::config {
namespace {

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

bool isComment(const std::string& line) {
  size_t at = line.find_first_not_of(' ');
  return at != std::string::npos && line[at] == '#';
}

TEST(DefaultComments, CatalogueCommentsAreTheWritersOwn) {
  auto catalogue = swatch::Content(".vestak.yml");
  ASSERT_TRUE(catalogue.ok()) << catalogue.error().Message();
  auto cfg = DefaultConfig("MIT");
  ASSERT_TRUE(cfg.ok()) << cfg.error().Message();
  auto written = RenderConfig(*cfg, "2026-01-01", "Initially fitted");
  ASSERT_TRUE(written.ok()) << written.error().Message();
  auto writerLines = lines(*written);
  std::set<std::string> fromWriter(writerLines.begin(), writerLines.end());

  auto own = lines(*catalogue);
  // The catalogue file's own header (two lines) says what the file is for.
  ASSERT_GE(own.size(), 2u);
  ASSERT_TRUE(isComment(own[0]) && isComment(own[1]));
  size_t compared = 0;
  for (size_t i = 2; i < own.size(); ++i) {
    if (!isComment(own[i])) continue;
    ++compared;
    EXPECT_TRUE(fromWriter.count(own[i])) << "line " << i + 1 << " is not what the writer prints: " << own[i];
  }
  EXPECT_GE(compared, 30u);
  // The fixed value sets, spelt out.
  for (const char* line : {"    # actor_type: RepositoryRole, Team, User, Integration, DeployKey",
                           "    # RepositoryRole actor_id: 2 maintain, 4 write, 5 admin",
                           "    # bypass_mode: always, pull_request, exempt"}) {
    EXPECT_TRUE(fromWriter.count(line)) << line;
  }
}

}  // namespace
}  // namespace vestak::config
