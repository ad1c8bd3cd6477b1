/*
 * Turns section words into sections and configuration keys, and gives a stage without a repository
 * context its one-line notice, so the caller can stop on true.
 */
#include "internal/stage/results.hpp"

#include <string>

#include "internal/platform/writer.hpp"

namespace vestak::stage {

namespace {
platform::Writer& discardWriter() {
  // Static, so the returned reference outlives the call.
  static platform::DiscardWriter discard;
  return discard;
}
}  // namespace

std::optional<SettingSection> settingSection(std::string_view word) {
  // The table words General as "", so this key needs its own case.
  if (word == "repository") return SettingSection::General;
  return kSettingSectionWords.find(word);
}

std::string settingKeyPrefix(std::string_view section) {
  return section.empty() ? "repository" : std::string(section);
}

platform::Writer& RepoTarget::stderr() const { return Stderr ? *Stderr : discardWriter(); }

bool RepoTarget::missingRepo(std::string_view displayName) const {
  if (Found) return false;
  std::string line = "No GitHub repository context found. ";
  line += displayName;
  line += " will be applied once a remote is configured.\n";
  (void)stderr().Write(line);
  return true;
}

}  // namespace vestak::stage
