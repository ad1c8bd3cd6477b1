// Every action a catalogue workflow uses is referenced by its full commit
// ID with the release as a trailing comment: a tag can be moved, and a
// repository that requires SHA pinning refuses anything else.

#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/platform/embedded.hpp"

namespace vestak::swatch {
namespace {

struct Use {
  std::string path;
  int line = 0;
  std::string text;
};

// Every `uses:` line of every file of the catalogue.
std::vector<Use> catalogueUses() {
  std::vector<Use> out;
  static const std::regex usesLine(R"(^\s*(- )?uses:)");
  for (const auto& e : platform::EmbeddedEntries()) {
    std::string data(e.data);
    int n = 0;
    size_t start = 0;
    while (start < data.size()) {
      size_t nl = data.find('\n', start);
      if (nl == std::string::npos) nl = data.size();
      std::string line = data.substr(start, nl - start);
      ++n;
      if (std::regex_search(line, usesLine)) out.push_back({std::string(e.path), n, line});
      start = nl + 1;
    }
  }
  return out;
}

TEST(ActionPins, EveryUseIsACommitIDWithItsReleaseAsComment) {
  static const std::regex pinned(
      R"(^\s*(- )?uses: ([A-Za-z0-9_.-]+/[A-Za-z0-9_./-]+)@([0-9a-f]{40})  # (v[0-9]+(\.[0-9]+)*)$)");
  std::vector<Use> uses = catalogueUses();
  ASSERT_GE(uses.size(), 40u) << "the catalogue's workflows were not found";
  // One release, one commit: the same release never names two commits.
  std::map<std::pair<std::string, std::string>, std::string> commits;
  for (const Use& u : uses) {
    SCOPED_TRACE(u.path + ":" + std::to_string(u.line) + ": " + u.text);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(u.text, m, pinned)) << "not pinned to a commit with its release";
    std::string action = m[2].str();
    // Sub-actions of one repository share its commits.
    if (size_t second = action.find('/', action.find('/') + 1); second != std::string::npos) action.resize(second);
    auto [it, fresh] = commits.emplace(std::make_pair(action, m[4].str()), m[3].str());
    if (!fresh) EXPECT_EQ(it->second, m[3].str()) << "two commits for one release";
  }
  // Several releases of one action are only two major lines apart by
  // design: a workflow keeps the line it was written for.
  std::map<std::string, std::vector<std::string>> releases;
  for (const auto& [key, commit] : commits) releases[key.first].push_back(key.second);
  for (const auto& [action, list] : releases) {
    std::map<std::string, int> majors;
    for (const std::string& r : list) ++majors[r.substr(0, r.find('.'))];
    for (const auto& [major, count] : majors) EXPECT_EQ(count, 1) << action << " " << major << ": two releases";
  }
}

}  // namespace
}  // namespace vestak::swatch
