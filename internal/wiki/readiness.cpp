/*
 * Builds the two kinds of wiki error from a reason word and reads the word back from an error
 * chain. Access errors take their message from the fixed choices here, while readiness errors
 * bring their own.
 */
#include "internal/wiki/readiness.hpp"

namespace vestak::wiki {

Error NewWikiAccessError(const WikiReadinessReason& reason) {
  std::string state;
  if (reason == wikiReason::kTimedOut) {
    state = "wiki inspection timed out; check network access and retry vestak alter";
  } else if (reason == wikiReason::kGitUnavailable) {
    state = "git could not start; install git and retry vestak alter";
  } else if (reason == wikiReason::kAccessDenied) {
    state = "wiki access was denied; check repository access and retry vestak alter";
  } else if (reason == wikiReason::kAccessUnknown) {
    state = "wiki remote is unavailable; it is not possible to distinguish a missing wiki from denied access";
  } else if (reason == wikiReason::kEmpty) {
    state = "wiki has no commits";
  } else {
    // An unlisted word is replaced as well: "changed-outside" passed here comes back with the
    // reason "read-failed".
    return Error::Make<WikiAccessError>(
        "wiki remote could not be read; check network, TLS and repository access, then retry vestak alter",
        wikiReason::kReadFailed);
  }
  return Error::Make<WikiAccessError>(std::move(state), reason);
}

Error NewWikiAccessError(const WikiReadinessReason& reason, std::string gitCause) {
  Error err = NewWikiAccessError(reason);
  // The cause is set on a copy of the node, which becomes the returned error. State keeps the
  // fixed message, so git's own text travels only in GitCause.
  auto access = std::make_shared<WikiAccessError>(*err.As<WikiAccessError>());
  access->GitCause = std::move(gitCause);
  return Error(access);
}

Error NewWikiReadinessError(const WikiReadinessReason& reason, std::string path, std::string message) {
  return Error::Make<WikiReadinessError>(reason, std::move(path), Error::New(std::move(message)));
}

WikiReadinessReason WikiReasonOf(const Error& err) {
  // Readiness is looked for first, so it wins when a chain holds both kinds.
  if (auto* r = err.As<WikiReadinessError>()) return r->Reason;
  if (auto* a = err.As<WikiAccessError>()) return a->Reason;
  return {};
}

}  // namespace vestak::wiki
