/*
 * Sorts the errors of setup requests into skips, rate limits and plain failures, and sends those
 * requests. readSetup and patchSetup pass their result through classifySetupError, which returns
 * success unchanged and tells reads from writes by its last argument.
 */
#include "internal/gh/setup.hpp"

#include <algorithm>

namespace vestak::gh {

Error classifySetupError(const Error& err, const Operation& op, bool write) {
  if (!err) return Error();
  const HTTPError* http = err.As<HTTPError>();
  if (!http) return Error::Wrap(op.String() + ": ", err);
  // Must precede the 403 test, because GitHub may report a rate limit with that status.
  if (isRateLimitHTTPError(*http)) return classifyHTTPError(err, op);
  auto skipped = [&](SetupSkipReason reason) {
    auto e = std::make_shared<ErrSetupSkipped>();
    e->status_code = http->status_code;
    e->reason = std::move(reason);
    e->operation = op;
    return Error(e);
  };
  if (http->status_code == 403) return skipped(kSetupNotAvailable);
  // A 404 on a write stays a plain failure.
  if (http->status_code == 404 && !write) return skipped(kSetupNotAvailable);
  if (http->status_code == 409 && write) return skipped(kSetupInProgress);
  return Error::Wrap(op.String() + ": ", err);
}

Error readSetup(RESTClient& client, std::string_view path, const Operation& op, nlohmann::json* out) {
  return classifySetupError(boundedHTTPError(client.Do("GET", path, std::nullopt, out)), op, false);
}

Error patchSetup(RESTClient& client, std::string_view path, const Operation& op, const nlohmann::json& body) {
  return classifySetupError(sendJSON(client, "PATCH", path, body), op, true);
}

std::optional<std::vector<std::string>> sortedLanguages(const std::optional<std::vector<std::string>>& langs) {
  if (!langs || langs->empty()) return std::nullopt;
  std::vector<std::string> out = *langs;
  // Sorts the copy, so the caller's list keeps its order; duplicates remain.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace vestak::gh
