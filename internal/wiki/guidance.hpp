#pragma once
// The next steps for a wiki that is not ready: the reason word of any
// readiness failure, whether it still allows an import, and the text shown
// in a preview (or, prefixed, as the error of an apply run).

#include <string>
#include <utility>

#include "internal/platform/error.hpp"

namespace vestak::wiki {

/// The reason word and, for "import-incomplete", the detail.
std::pair<std::string, std::string> wikiReadinessDetails(const Error& err);
std::pair<std::string, std::string> legacyWikiReadinessDetails(const Error& err);
bool wikiAdoptionCandidate(const Error& err);
std::string wikiReviewReason(const Error& err);
std::string wikiPreviewGuidance(const Error& err, const std::string& pageURL);
/// "Git reported: " and the error output of the git that failed to read
/// the wiki, quoted on one line, then LF; empty when no git failed.
std::string wikiGitCauseLine(const Error& err);
/// "wiki is not ready\n" and the preview text without its last LF.
std::string wikiReadinessGuidance(const Error& err, const std::string& pageURL);

}  // namespace vestak::wiki
