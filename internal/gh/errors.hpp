#pragma once
// Refusals of GitHub sorted into what a run does with them: a missing token
// scope (a skipped step or a read warning), rate limiting (the run ends with
// a clear message), an unavailable setup, a pending Pages certificate, and
// everything else. Every HTTP error that leaves this package is bounded to
// a short, single-line text.

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "internal/gh/client.hpp"
#include "internal/gh/operations.hpp"
#include "internal/platform/error.hpp"

namespace vestak::gh {

/// The token lacks a scope the endpoint needs (403, and 404 for most steps).
class ErrInsufficientScope : public ErrorNode {
 public:
  int status_code = 0;
  std::vector<std::string> have_scopes;
  std::vector<std::string> need_scopes;
  std::string message;
  Operation operation;
  std::string Message() const override;
};

/// GitHub refused for rate limiting; `retry_after` is the raw header value.
class ErrRateLimited : public ErrorNode {
 public:
  int status_code = 0;
  std::string message;
  std::string retry_after;
  Operation operation;
  std::string Message() const override;
};

/// Why a code scanning or code quality setup was not touched.
using SetupSkipReason = std::string;
inline const SetupSkipReason kSetupNotAvailable = "not available";
inline const SetupSkipReason kSetupInProgress = "setup in progress";

class ErrSetupSkipped : public ErrorNode {
 public:
  int status_code = 0;
  SetupSkipReason reason;
  Operation operation;
  std::string Message() const override;
};

/// Pages waits for GitHub (domain verification, certificate issuance).
class ErrPagesPending : public ErrorNode {
 public:
  explicit ErrPagesPending(std::string reason) : reason(std::move(reason)) {}
  std::string reason;
  std::string Message() const override { return "pages: " + reason; }
};

/// True for 429, and for 403 with "X-RateLimit-Remaining: 0", a
/// "Retry-After" header or a message that speaks of a rate limit.
bool isRateLimitHTTPError(const HTTPError& err);
/// "repo, ,workflow" -> [repo workflow].
std::vector<std::string> parseCSVScopes(std::string_view text);

/// Sorts an HTTP error into ErrRateLimited, ErrInsufficientScope or
/// leaves it unchanged; errors that are no HTTP error pass unchanged.
Error classifyHTTPError(const Error& err, const Operation& op);
/// The error is or wraps an ErrInsufficientScope / ErrRateLimited.
bool isAccessError(const Error& err);
bool isRateLimitError(const Error& err);

/// A new HTTP error with a bounded single-line message (256 bytes plus at
/// most 3 further lines and 3 error items); other errors pass unchanged.
Error boundedHTTPError(const Error& err);
/// Control characters become blanks; cut before `limit` bytes would be
/// passed, trimmed, "..." appended when cut.
std::string boundedSanitisedText(std::string_view text, size_t limit);

/// Sends `body` as JSON (keys in sorted order) and returns the bounded error.
Error sendJSON(RESTClient& client, std::string_view method, std::string_view path, const nlohmann::json& body);

/// Records a scope refusal as a skipped step and reports whether it was one.
bool recordAccessError(ApplyResult& result, const Operation& op, const Error& err);
/// A scope refusal goes into `warnings` (no error); anything else comes
/// back as "<context>: <err>".
Error collectAccessWarning(const Error& err, const Operation& op, std::vector<Error>& warnings,
                           std::string_view context);
/// Skips `op` with the error of the last skipped step, when there is one.
void appendSkippedDependency(ApplyResult& result, const Operation& op);

}  // namespace vestak::gh
