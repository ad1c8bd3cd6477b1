#pragma once
// GitHub Actions settings of a repository: the core permissions (whether
// Actions run, which actions may run, SHA pinning), the selected-actions
// lists, the artifact and log retention, and the approval of workflow runs
// from fork pull requests.
//
// Reads return the live values in the configuration's own record with
// scope refusals as warnings beside them; writes return an ApplyResult
// whose skipped list names the refused steps. When the core permissions
// and the lists both change, the writes are ordered (with Actions disabled
// or SHA pinning kept on for the duration where needed) so that no state
// between two requests allows more than the starting or the final state.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "internal/gh/client.hpp"
#include "internal/gh/operations.hpp"
#include "internal/model/settings.hpp"
#include "internal/platform/error.hpp"

namespace vestak::gh {

/// A read's live record and the parts GitHub refused (ErrInsufficientScope
/// values, or an ErrSetupSkipped for the approval of a private repository).
struct ActionsPolicyRead {
  /// Only `Enabled`, `AllowedActions`, `SHAPinningRequired` and, when read,
  /// the three selected keys are set.
  model::ActionsSettings settings;
  std::vector<Error> warnings;
};

/// Reads the core permissions and, when `withSelected` and the live policy
/// is "selected", the selected-actions lists. Scope refusals are warnings of
/// kind 1 or 2; anything else fails ("fetching actions permissions: ...").
/// The Pages checks call it with `withSelected` true and take the first
/// warning as the reason to skip.
Result<ActionsPolicyRead> ReadActionsPolicy(RESTClient& client, const std::string& owner, const std::string& repo,
                                            bool withSelected);

/// Writes the core permissions (`writeCore`) and/or the selected lists
/// (`writeSelected`) of `declared` over `live`, in an order that never
/// widens access in between. Scope refusals are skipped steps (with the
/// steps that depend on them); anything else fails.
Result<ApplyResult> ApplyActionsPolicy(RESTClient& client, const std::string& owner, const std::string& repo,
                                       const model::ActionsSettings& declared, const model::ActionsSettings& live,
                                       bool writeCore, bool writeSelected);

/// The live retention.
struct ActionsRetentionResponse {
  std::optional<int64_t> Days;
  std::optional<int64_t> MaximumAllowedDays;
};

/// The first failing check of the declared days against the range 1 to 90
/// and the live record (which may be absent): its days and maximum known
/// and positive, the days not above that maximum.
Error ValidateDays(const std::optional<ActionsRetentionResponse>& current, int64_t days);

struct ActionsRetentionRead {
  /// Absent when the read was refused.
  std::optional<ActionsRetentionResponse> response;
  std::vector<Error> warnings;
};

Result<ActionsRetentionRead> ReadActionsRetention(RESTClient& client, const std::string& owner,
                                                  const std::string& repo);

/// Validates first; sends nothing when the days equal the live ones.
Result<ApplyResult> ApplyActionsRetention(RESTClient& client, const std::string& owner, const std::string& repo,
                                          int64_t days, const std::optional<ActionsRetentionResponse>& current);

/// The live approval policy.
struct ForkPRContributorApprovalResponse {
  std::optional<std::string> ApprovalPolicy;
  /// The policy is present and one GitHub documents.
  bool known() const;
};

struct ForkPRContributorApprovalRead {
  /// Absent when unavailable (a private repository), refused or not recognised.
  std::optional<ForkPRContributorApprovalResponse> response;
  std::vector<Error> warnings;
};

Result<ForkPRContributorApprovalRead> ReadForkPRContributorApproval(RESTClient& client, const std::string& owner,
                                                                    const std::string& repo);

/// Refuses an undocumented policy; with no known live policy it sends
/// nothing and records the write as skipped.
Result<ApplyResult> ApplyForkPRContributorApproval(RESTClient& client, const std::string& owner,
                                                   const std::string& repo, const std::string& policy,
                                                   const std::optional<ForkPRContributorApprovalResponse>& current);

/// The bodies of the two policy writes. The core body takes `enabled` from
/// the declaration, else from the live record, and fails when neither has it.
Result<nlohmann::json> actionsCoreBody(const model::ActionsSettings& declared, const model::ActionsSettings& live);
nlohmann::json actionsSelectedBody(const model::ActionsSettings& declared);

/// Whether the declared lists allow an action the live ones do not: an
/// owner group switched on, a new allowing pattern, or a live exclusion
/// the declared patterns no longer cover.
bool selectedPolicyBroadens(const model::ActionsSettings& declared, const model::ActionsSettings& live);

}  // namespace vestak::gh
