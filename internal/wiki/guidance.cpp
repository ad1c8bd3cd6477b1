/*
 * Turns a readiness failure into a reason word and then into text that tells the user what to do
 * next. wikiReadinessDetails takes the reason from a typed error where it can and otherwise falls
 * back to legacyWikiReadinessDetails, which matches the message text. The adoption check, the
 * review sentence and the preview text each start from that word, so a new reason has to be
 * considered in all three. Nothing here keeps state between calls.
 */
#include "internal/wiki/guidance.hpp"

#include "internal/platform/quote.hpp"
#include "internal/wiki/readiness.hpp"

namespace vestak::wiki {

namespace {

bool contains(const std::string& s, std::string_view p) { return s.find(p) != std::string::npos; }

const char* kImportBlock =
    "   Run vestak baste to inspect the import plan after the wiki can be read safely.\n"
    "   Run vestak alter. Vestak imports the wiki automatically.\n"
    "   Vestak preserves local-only files and backs up replacements in private Git metadata.\n"
    "\n";
// Starts with a space because it follows the headline sentence, and ends with a blank line to set
// the numbered steps apart.
const char* kTail = " Other changes will wait until it is ready.\n\n";

std::string closing(int n) {
  return std::to_string(n) + ". Run vestak baste again. When the wiki checks pass, run vestak alter.\n";
}

}  // namespace

// The first match wins, so the order matters. The WikiAccessError branch returns in every case,
// which means the prefixes below it are tried only on errors of other types. A message that
// matches nothing ends as "inspection-failed". Rewording one of these messages where it is created
// changes the reason found here.
std::pair<std::string, std::string> legacyWikiReadinessDetails(const Error& err) {
  std::string m = err.Message();
  if (m.starts_with("wiki is disabled")) return {"disabled", ""};
  if (err.Is<WikiAccessError>()) {
    if (m == "wiki has no commits") return {"empty", ""};
    if (contains(m, "distinguish")) return {"access-unknown", ""};
    if (m.starts_with("git could not start")) return {"git-unavailable", ""};
    if (m.starts_with("wiki access was denied")) return {"access-denied", ""};
    return {"read-failed", ""};
  }
  if (m.starts_with("reading wiki repository") || m.starts_with("repository metadata") ||
      m.starts_with("enabling repository.has_wiki")) {
    return {"metadata-failed", ""};
  }
  if (m.starts_with("wiki published source is not in local HEAD history") ||
      m.starts_with("wiki published source tree is unavailable")) {
    return {"history-missing", ""};
  }
  if (contains(m, "wiki/.vestak-wiki-base is missing")) return {"baseline-missing", ""};
  if (m.starts_with("wiki/.vestak-wiki-base must contain")) return {"baseline-invalid", ""};
  const std::string incomplete = "wiki import is incomplete: ";
  if (m.starts_with(incomplete)) {
    // The detail runs up to the first semicolon, which cuts off advice such as "; run it again".
    // Without a semicolon find returns npos and substr keeps the whole rest.
    std::string rest = m.substr(incomplete.size());
    return {"import-incomplete", rest.substr(0, rest.find(';'))};
  }
  if (contains(m, "unsafe file") || contains(m, "unsupported file")) return {"unsafe-file", ""};
  if (contains(m, "remote changed outside the publisher") || contains(m, "wiki remote differs from its published source")) {
    return {"changed-outside", ""};
  }
  return {"inspection-failed", ""};
}

std::pair<std::string, std::string> wikiReadinessDetails(const Error& err) {
  if (auto* r = err.As<WikiReadinessError>()) {
    // The detail is built from the path rather than the message: Guide.md gives "Guide.md" is
    // missing from wiki/, quotes included.
    if (r->Reason == wikiReason::kImportIncomplete) return {r->Reason, platform::Quote(r->Path) + " is missing from wiki/"};
    return {r->Reason, ""};
  }
  // An access error with an empty Reason is left to the message match at the end. A reason outside
  // the list below becomes "read-failed", so later code meets only words it knows.
  if (auto* a = err.As<WikiAccessError>(); a && !a->Reason.empty()) {
    for (const char* kept : {"empty", "timed-out", "access-denied", "access-unknown", "git-unavailable"}) {
      if (a->Reason == kept) return {a->Reason, ""};
    }
    return {"read-failed", ""};
  }
  return legacyWikiReadinessDetails(err);
}

bool wikiAdoptionCandidate(const Error& err) {
  // An Error that holds no failure is not a candidate; without this check it would be classified
  // by its message like a real one.
  if (!err) return false;
  std::string reason = wikiReadinessDetails(err).first;
  return reason == "changed-outside" || reason == "history-missing" || reason == "import-incomplete" ||
         reason == "baseline-missing";
}

std::string wikiReviewReason(const Error& err) {
  auto [reason, detail] = wikiReadinessDetails(err);
  if (reason == "unsafe-file") return "The wiki contains an unsafe or unsupported file. Review the wiki files before importing them.";
  if (reason == "changed-outside") return "The wiki changed outside Vestak. Review those changes before importing the wiki again.";
  if (reason == "baseline-invalid") return "wiki/.vestak-wiki-base must contain the full 40-character ID of the imported wiki version.";
  if (reason == "baseline-missing") return "Vestak needs an imported copy of the wiki in wiki/.";
  if (reason == "import-incomplete") return "The wiki import is incomplete: " + detail + ".";
  // Also reached by reasons that have no sentence above, such as "access-denied", which then show
  // the raw message.
  return "Vestak could not check the wiki: " + err.Message() + ".";
}

std::string wikiPreviewGuidance(const Error& err, const std::string& pageURL) {
  std::string reason = wikiReadinessDetails(err).first;
  const std::string open = "\nNext steps:\n";
  // Returns early because this text has its own two steps and uses neither the shared tail nor the
  // closing step.
  if (reason == "disabled") {
    return open + "The wiki is off. vestak alter will turn it on.\n\n1. Run: vestak alter\n"
                  "   Vestak imports existing wiki pages automatically.\n\n"
                  "2. If the wiki has no pages, create and save the first page at:\n   " +
           pageURL + "\n   Then run vestak alter again.\n";
  }
  std::string headline, steps;
  // The number of the closing step. A branch that writes one step leaves it at 2; the branches for
  // "empty" and "history-missing" write two steps and set it to 3. It must stay in line with the
  // steps text.
  int n = 2;
  if (reason == "empty") {
    headline = std::string("The wiki has no pages.") + kTail;
    steps = "1. Create and save the first page at:\n   " + pageURL + "\n\n2. Import the wiki:\n" + kImportBlock;
    n = 3;
  } else if (reason == "access-denied") {
    headline = std::string("GitHub denied access to the wiki.") + kTail;
    steps = "1. Check your repository access.\n\n";
  } else if (reason == "access-unknown") {
    headline = std::string("Vestak could not open the wiki.") + kTail;
    steps = "1. Open " + pageURL + "\n   If the wiki has no pages, create and save one.\n   If you cannot open the wiki, check your access.\n\n";
  } else if (reason == "git-unavailable") {
    headline = std::string("Vestak could not start Git.") + kTail;
    steps = "1. Check that Git is installed and runs from this terminal.\n\n";
  } else if (reason == "timed-out" || reason == "read-failed") {
    headline = std::string("Vestak could not read the wiki.") + kTail;
    steps = "1. Check your network connection and repository access.\n\n";
  } else if (reason == "history-missing") {
    headline = std::string("The project history for the published wiki is missing locally.") + kTail;
    steps = std::string("1. Fetch the project history and switch to the current project branch.\n\n") +
            "2. If the history is still unavailable, review and import the wiki again:\n" + kImportBlock;
    n = 3;
  } else if (reason == "metadata-failed") {
    headline = std::string("Vestak could not check or enable the wiki.") + kTail;
    steps = "1. Check GitHub authentication, repository permissions and network access.\n\n";
  } else {
    // Takes the reasons without a branch of their own: "changed-outside", "unsafe-file",
    // "inspection-failed" and the remaining baseline and import ones. The headline comes from
    // wikiReviewReason, which classifies the error again.
    headline = wikiReviewReason(err) + kTail;
    steps = std::string(reason == "baseline-missing" ? "1. Import the wiki:\n" : "1. Review the wiki files, then import the wiki again:\n") +
            kImportBlock;
  }
  return open + headline + steps + closing(n);
}

std::string wikiGitCauseLine(const Error& err) {
  auto* a = err.As<WikiAccessError>();
  if (!a) return "";
  // A copy, because the loop below trims it. A cause of nothing but line ends and spaces becomes
  // empty and gives no line at all.
  std::string cause = a->GitCause;
  while (!cause.empty() && (cause.back() == '\n' || cause.back() == '\r' || cause.back() == ' ')) cause.pop_back();
  if (cause.empty()) return "";
  return "Git reported: " + platform::Quote(cause) + "\n";
}

std::string wikiReadinessGuidance(const Error& err, const std::string& pageURL) {
  std::string text = wikiPreviewGuidance(err, pageURL);
  // Drops one LF only, so the blank lines inside the text stay as they are.
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return "wiki is not ready\n" + text;
}

}  // namespace vestak::wiki
