#pragma once
// The read of a repository's Actions permissions and selected-actions
// lists, as the Pages steps check them against the Pages workflow.

#include <string>
#include <vector>

#include "internal/gh/client.hpp"
#include "internal/model/settings.hpp"
#include "internal/platform/error.hpp"

namespace vestak::gh {

/// The live policy and the parts the token may not read.
struct ActionsPolicyRead {
  /// Enabled, AllowedActions and SHAPinningRequired from the permissions;
  /// with the lists asked for and "selected" allowed, GitHubOwnedAllowed,
  /// VerifiedAllowed and PatternsAllowed too.
  model::ActionsSettings settings;
  /// ErrInsufficientScope values (kind 1 or 2), in the order they arose.
  std::vector<Error> warnings;
};

/// GET the permissions and, when `withSelected` and the policy is
/// "selected", the selected-actions lists. A scope refusal becomes a
/// warning and leaves its fields absent; any other failure is
/// "fetching actions permissions: ..." or "fetching selected actions
/// permissions: ...".
Result<ActionsPolicyRead> ReadActionsPolicy(RESTClient& client, const std::string& owner, const std::string& repo,
                                            bool withSelected);

}  // namespace vestak::gh
