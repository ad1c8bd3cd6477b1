/*
 * Reports a missing repository as a notice and a true result instead of an error; without a
 * configured writer the notice is discarded.
 */
#include "internal/pages/pages_results.hpp"

#include <string>

namespace vestak::pages {

platform::Writer& RepoTarget::stderr() const {
  static platform::DiscardWriter discard;
  return Stderr ? *Stderr : discard;
}

bool RepoTarget::missingRepo(std::string_view displayName) const {
  if (Found) return false;
  std::string line = "No GitHub repository context found. ";
  line += displayName;
  line += " will be applied once a remote is configured.\n";
  (void)stderr().Write(line);
  return true;
}

}  // namespace vestak::pages
