#pragma once
// Why a project's wiki cannot be adopted as it stands: the remote could not
// be read (WikiAccessError), or it was read and needs an import or a review
// first (WikiReadinessError). Callers choose their guidance by the reason
// word, so the words and the messages are both part of the contract.

#include <string>

#include "internal/platform/error.hpp"

namespace vestak::wiki {

/// A word naming why a wiki is not ready.
using WikiReadinessReason = std::string;

namespace wikiReason {
inline const WikiReadinessReason kBaselineMissing = "baseline-missing";
inline const WikiReadinessReason kInspectionFailed = "inspection-failed";
inline const WikiReadinessReason kUnsafeFile = "unsafe-file";
inline const WikiReadinessReason kImportIncomplete = "import-incomplete";
inline const WikiReadinessReason kChangedOutside = "changed-outside";
inline const WikiReadinessReason kHistoryMissing = "history-missing";
inline const WikiReadinessReason kReadFailed = "read-failed";
inline const WikiReadinessReason kTimedOut = "timed-out";
inline const WikiReadinessReason kGitUnavailable = "git-unavailable";
inline const WikiReadinessReason kAccessDenied = "access-denied";
inline const WikiReadinessReason kAccessUnknown = "access-unknown";
inline const WikiReadinessReason kEmpty = "empty";
}  // namespace wikiReason

/// The wiki was read but cannot be adopted without an import or a review.
/// Its message is the message of `Err`, which it wraps.
class WikiReadinessError : public ErrorNode {
 public:
  WikiReadinessError(WikiReadinessReason reason, std::string path, Error err)
      : Reason(std::move(reason)), Path(std::move(path)), Err(std::move(err)) {}
  WikiReadinessReason Reason;
  /// The wiki-relative path of the file concerned, or empty.
  std::string Path;
  Error Err;
  std::string Message() const override { return Err.Message(); }
  std::vector<Error> Causes() const override { return {Err}; }
};

/// The wiki could not be read. `State` is the whole message.
class WikiAccessError : public ErrorNode {
 public:
  WikiAccessError(std::string state, WikiReadinessReason reason)
      : State(std::move(state)), Reason(std::move(reason)) {}
  std::string State;
  WikiReadinessReason Reason;
  /// The error output of the git that failed, when one did.
  std::string GitCause;
  std::string Message() const override { return State; }
};

/// The access error of `reason` with its fixed message ("timed-out",
/// "git-unavailable", "access-denied", "access-unknown", "read-failed",
/// "empty").
Error NewWikiAccessError(const WikiReadinessReason& reason);
/// The same, carrying the error output of the git that failed.
Error NewWikiAccessError(const WikiReadinessReason& reason, std::string gitCause);

/// A readiness error whose `Err` is a plain error with `message`.
Error NewWikiReadinessError(const WikiReadinessReason& reason, std::string path, std::string message);

/// The reason of the first wiki error in the chain (readiness first, then
/// access), or empty.
WikiReadinessReason WikiReasonOf(const Error& err);

}  // namespace vestak::wiki
