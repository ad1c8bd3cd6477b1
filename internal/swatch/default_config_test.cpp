// The catalogue's default `.vestak.yml`: its swatch list names every
// registry row with the row's default alteration, in the order defaults
// are merged, and it declares the twelve default labels.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "internal/swatch/registry.hpp"
#include "internal/swatch/registry_testing.hpp"

namespace vestak::swatch {
namespace {

// The default configuration is read as plain text, not through a YAML parser, so its indentation,
// spacing and quotes are part of what is tested. lines() cuts it up, without an empty last item
// for the final line feed. The first test gathers path and alteration pairs from the swatch
// section and holds them against a fixed order and then the registry; the second counts labels and
// looks for whole passages.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    out.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  return out;
}

TEST(DefaultConfig, SwatchListCoversTheRegistryWithDefaultModes) {
  auto text = Content(".vestak.yml");
  ASSERT_TRUE(text.ok()) << text.error().Message();
  std::vector<std::pair<std::string, std::string>> entries;
  bool inSwatches = false;
  for (const auto& l : lines(*text)) {
    if (l == "swatches:") {
      inSwatches = true;
      continue;
    }
    if (!inSwatches) continue;
    // The section ends at the first non-empty line that is not indented; blank lines inside it are
    // passed over.
    if (!l.empty() && l[0] != ' ') break;
    // The prefix is 10 characters long, and the rest of the line is taken as it stands. The
    // alteration stays empty until its own line, with a prefix of 16, fills it in.
    if (l.rfind("  - path: ", 0) == 0) entries.emplace_back(l.substr(10), "");
    if (l.rfind("    alteration: ", 0) == 0) {
      // An alteration ahead of the first path has no entry to go to, and back() on an empty vector
      // is undefined.
      ASSERT_FALSE(entries.empty());
      entries.back().second = l.substr(16);
    }
  }
  // Fatal because the loop below indexes `entries` by the positions of `order`, which holds 37
  // paths too.
  ASSERT_EQ(entries.size(), 37u);
  const std::vector<std::string> order = {
      ".github/dependabot.yml", ".github/FUNDING.yml", ".github/ISSUE_TEMPLATE/bug_report.yml",
      ".github/ISSUE_TEMPLATE/feature_request.yml", ".github/ISSUE_TEMPLATE/config.yml",
      ".github/pull_request_template.md", "SECURITY.md", "CODE_OF_CONDUCT.md", "CONTRIBUTING.md", "SUPPORT.md",
      "justfile", ".shellcheckrc", ".editorconfig", ".oxlintrc.json", ".prettierrc.json", ".prettierignore",
      "ruff.toml", "pyrightconfig.json", ".golangci.yml", ".goreleaser.yaml", "Dockerfile",
      ".github/workflows/build-go.yml", ".github/workflows/vestak-vendor-hash.yml", "flake.nix", ".gitignore",
      ".envrc", "cubic.yaml", ".github/workflows/vestak-pages.yml", "pages/index.html", "pages/style.css",
      "pages/theme.js", "pages/icon.svg", "wiki/Home.md", "wiki/_Sidebar.md", "wiki/_Footer.md",
      ".github/workflows/vestak-wiki.yml", ".vestak.yml"};
  for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(entries[i].first, order[i]) << i;
  for (const auto& row : All()) {
    auto it = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.first == row.Path; });
    ASSERT_NE(it, entries.end()) << row.Path;
    EXPECT_EQ(it->second, row.DefaultAlteration) << row.Path;
  }
}

TEST(DefaultConfig, DeclaresTheDefaultLabelsAndOptInSections) {
  auto text = Content(".vestak.yml");
  ASSERT_TRUE(text.ok());
  size_t labels = 0;
  // The comparison adds 1 for a label line and 0 for any other.
  for (const auto& l : lines(*text)) labels += l.rfind("  - name: ", 0) == 0;
  EXPECT_EQ(labels, 12u);
  // A leading line feed ties a passage to the start of a line. The colour 179299 is expected in
  // quotes because YAML would read the bare digits as a number.
  for (const char* want : {"\nlicense: ", "\nlanguages:\n  go: false\n  rust: false\n  python: false\n  shell: false\n"
                                          "  javascript: false\n",
                           "\npages:\n  enabled: false\n  generator: static\n  path: pages\n  links:\n    website: \"\"\n",
                           "\nsocial:\n  enabled: false\n  theme: dark\n", "    schedule: \"0 4 * * *\"\n",
                           "\n  - name: help wanted\n    color: \"179299\"\n",
                           "\n  - name: bug\n    color: d20f39\n    description: \"Something isn't working\"\n"}) {
    EXPECT_NE(text->find(want), std::string::npos) << want;
  }
  EXPECT_EQ(text->find("\nvariables:"), std::string::npos) << "no variables by default";
}

}  // namespace
}  // namespace vestak::swatch
