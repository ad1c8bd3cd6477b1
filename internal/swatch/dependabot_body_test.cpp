// The two Dependabot bodies of the catalogue: which ecosystems they update
// and how, and the exact sizes their older forms (without cool-downs, and
// without the Go modules group) are recognised by.

#include <gtest/gtest.h>

#include "internal/swatch/registry.hpp"

namespace vestak::swatch {
namespace {

// The bodies are taken apart and compared as exact text. entries() cuts a body at its blank lines,
// and ecosystem() and hasLine() read single values, plain or quoted. The two block constants are
// complete lines with their indentation, so that count() can find them and removeAll() can cut
// them out to rebuild the older forms. Since sizes are compared to the byte, any edit to either
// catalogue body has to be matched here.
constexpr const char* kCooldown = "    cooldown:\n      default-days: 7\n";
constexpr const char* kGomodGroups = "    groups:\n      gomod:\n        patterns:\n          - \"*\"\n";

std::string removeAll(std::string s, const std::string& what) {
  // Each search starts again from the beginning, so a match formed by an earlier cut goes too.
  // `what` must not be empty, or the loop would not end.
  for (size_t at; (at = s.find(what)) != std::string::npos;) s.erase(at, what.size());
  return s;
}

size_t count(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + what.size())) ++n;
  return n;
}

std::vector<std::string> entries(const std::string& body) {
  std::vector<std::string> out;
  const std::string head = "version: 2\nupdates:\n";
  // A wrong header marks the test as failed, but the split still goes on from the header's length.
  EXPECT_EQ(body.rfind(head, 0), 0u);
  std::string rest = body.substr(head.size());
  size_t start = 0;
  while (true) {
    size_t sep = rest.find("\n\n", start);
    if (sep == std::string::npos) {
      out.push_back(rest.substr(start));
      break;
    }
    // The entry keeps its own line feed and loses the blank line: "a\n\nb\n" gives "a\n" and
    // "b\n".
    out.push_back(rest.substr(start, sep + 1 - start));
    start = sep + 2;
  }
  return out;
}

std::string ecosystem(const std::string& entry) {
  const std::string key = "  - package-ecosystem: ";
  EXPECT_EQ(entry.rfind(key, 0), 0u) << entry;
  std::string v = entry.substr(key.size(), entry.find('\n') - key.size());
  // Drops the first and last character when the value opens with a quote, so "gomod" with or
  // without quotes reads the same.
  if (v.size() >= 2 && v.front() == '"') v = v.substr(1, v.size() - 2);
  return v;
}

// Matches plain substrings; it is the line feed at the end of the callers' texts that keeps a
// directory of / from matching a longer path.
bool hasLine(const std::string& entry, const std::string& a, const std::string& b) {
  return entry.find(a) != std::string::npos || entry.find(b) != std::string::npos;
}

TEST(DependabotBodies, GoEnabledBodyHoldsThreeEntries) {
  auto body = Content(".github/dependabot.yml");
  ASSERT_TRUE(body.ok()) << body.error().Message();
  EXPECT_EQ(body->find('\r'), std::string::npos);
  EXPECT_EQ(body->find("# Managed by Vestak"), std::string::npos) << "the marker is added when publishing";
  auto es = entries(*body);
  ASSERT_EQ(es.size(), 3u);
  EXPECT_EQ(ecosystem(es[0]), "github-actions");
  EXPECT_EQ(ecosystem(es[1]), "gomod");
  EXPECT_EQ(ecosystem(es[2]), "nix");
  // In the order of the entries checked above: actions, Go modules, Nix.
  const char* intervals[] = {"monthly", "weekly", "weekly"};
  for (size_t i = 0; i < es.size(); ++i) {
    const std::string& e = es[i];
    EXPECT_TRUE(hasLine(e, "    directory: /\n", "    directory: \"/\"\n")) << e;
    EXPECT_TRUE(hasLine(e, std::string("      interval: ") + intervals[i] + "\n",
                        std::string("      interval: \"") + intervals[i] + "\"\n"))
        << e;
    EXPECT_EQ(count(e, kCooldown), 1u) << e;
  }
  EXPECT_NE(es[0].find("    groups:\n      github-actions:\n        patterns:\n          - \"*\"\n"), std::string::npos);
  EXPECT_NE(es[1].find(kGomodGroups), std::string::npos);
  EXPECT_EQ(es[2].find("groups:"), std::string::npos);
}

TEST(DependabotBodies, GoDisabledBodyIsTheSameWithoutGoModules) {
  auto enabled = Content(".github/dependabot.yml");
  auto disabled = Content("go/dependabot-disabled.yml");
  ASSERT_TRUE(enabled.ok() && disabled.ok());
  auto es = entries(*enabled);
  ASSERT_EQ(es.size(), 3u);
  // The line feed between the two entries puts back the blank line that entries() dropped.
  EXPECT_EQ(*disabled, "version: 2\nupdates:\n" + es[0] + "\n" + es[2]);
  EXPECT_EQ(disabled->find('\r'), std::string::npos);
  EXPECT_EQ(disabled->find("gomod"), std::string::npos);
}

TEST(DependabotBodies, OlderFormsHaveTheRecognisedSizes) {
  auto enabled = Content(".github/dependabot.yml");
  auto disabled = Content("go/dependabot-disabled.yml");
  ASSERT_TRUE(enabled.ok() && disabled.ok());
  EXPECT_EQ(count(*enabled, kCooldown), 3u);
  EXPECT_EQ(count(*enabled, kGomodGroups), 1u);
  EXPECT_EQ(count(*disabled, kCooldown), 2u);
  // The cool-down block is 36 bytes and the group block 59, so the enabled body shrinks from 520
  // by 3 × 36 + 59 to 353, and the disabled one from 341 by 2 × 36 to 269.
  std::string legacyEnabled = removeAll(removeAll(*enabled, kCooldown), kGomodGroups);
  std::string legacyDisabled = removeAll(*disabled, kCooldown);
  EXPECT_EQ(legacyEnabled.size(), 353u) << legacyEnabled;
  EXPECT_EQ(legacyDisabled.size(), 269u) << legacyDisabled;
  EXPECT_EQ(enabled->size(), 520u);
  EXPECT_EQ(disabled->size(), 341u);
}

}  // namespace
}  // namespace vestak::swatch
