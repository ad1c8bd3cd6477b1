/*
 * Reads and writes a repository's Actions permissions, retention and fork approval policy over
 * REST. Reads go through readPart, which turns a scope refusal into a warning; otherwise a
 * MemberReader takes the members out of the answer, and its error is checked before they are
 * relied on. For the permissions, ApplyActionsPolicy builds both bodies, planActionsWriteOrder
 * picks one of three sequences, and the chosen one sends them, sharing one actionsWrite. A scope
 * refusal normally becomes a skipped step, but after a restricting or disabling request has landed
 * it ends the call with an error naming the state left behind.
 */
#include "internal/gh/actions.hpp"

#include <algorithm>
#include <memory>
#include <set>

#include <fmt/format.h>

#include "internal/gh/errors.hpp"
#include "internal/gh/json_members.hpp"

namespace vestak::gh {

namespace {

using model::ActionsSettings;

constexpr const char* kSelected = "selected";

std::string permissionsPath(const std::string& owner, const std::string& repo, std::string_view rest = "") {
  return RepoPath(owner, repo, "/actions/permissions" + std::string(rest));
}

/// GETs the path; a scope refusal becomes a warning of `kind` (and false),
/// anything else "<context>: <cause>".
Result<bool> readPart(RESTClient& client, const std::string& path, OperationKind kind, std::string_view context,
                      std::vector<Error>& warnings, nlohmann::json& answer) {
  Error err = boundedHTTPError(client.Do("GET", path, std::nullopt, &answer));
  if (!err) return true;
  // An empty return means the refusal was stored as a warning. The caller must then leave the
  // fields of this part unset and not read the answer.
  if (Error failed = collectAccessWarning(err, Op(kind), warnings, context)) return failed;
  return false;
}

// The plain PUT, without skip handling. The sequences call it directly where a refusal needs
// another treatment than applyActionsWrite gives it.
Error putActionsPolicy(RESTClient& client, const std::string& path, const nlohmann::json& body) {
  return sendJSON(client, "PUT", path, body);
}

/// The guarded write: a scope refusal is recorded as a skipped `kind` and
/// reported as not written; any other failure ends the call.
Result<bool> applyActionsWrite(RESTClient& client, ApplyResult& result, const std::string& path,
                               const nlohmann::json& body, OperationKind kind) {
  Error err = putActionsPolicy(client, path, body);
  if (!err) return true;
  // False means the refusal is already recorded in the result. Skipping the steps that depend on
  // this one is left to the caller.
  if (recordAccessError(result, Op(kind), err)) return false;
  return Error::Wrap(Op(kind).String() + ": ", err);
}

// Records steps that are not attempted because an earlier one was refused, so that the result
// still accounts for them.
void skipDependents(ApplyResult& result, std::initializer_list<OperationKind> kinds) {
  for (OperationKind kind : kinds) appendSkippedDependency(result, Op(kind));
}

/// One policy write: the paths and bodies of both groups.
struct actionsWrite {
  // Held by reference, so the client must outlive this struct, which lasts for one
  // ApplyActionsPolicy call.
  RESTClient& client;
  std::string corePath;
  std::string selectedPath;
  nlohmann::json core;
  nlohmann::json selected;
  // Gathers the skipped steps of the running sequence. It reaches the caller only when the
  // sequence ends without an error.
  ApplyResult result;
};

// Runs when at most one group is written or the resulting policy is not "selected". A refused core
// write also skips the lists without sending them, while refused lists leave the core write in
// place and count as a skip.
Error applyCoreThenSelected(actionsWrite& w, bool writeCore, bool writeSelected) {
  if (writeCore) {
    auto written = applyActionsWrite(w.client, w.result, w.corePath, w.core, OperationKind::kSetActionsPermissions);
    if (!written.ok()) return written.error();
    if (!*written && writeSelected) {
      skipDependents(w.result, {OperationKind::kSetSelectedActionsPermissions});
      return Error();
    }
  }
  if (!writeSelected) return Error();
  if (Error err = putActionsPolicy(w.client, w.selectedPath, w.selected)) {
    if (recordAccessError(w.result, Op(OperationKind::kSetSelectedActionsPermissions), err)) return Error();
    return Error::Wrap("setting selected actions permissions: ", err);
  }
  return Error();
}

/// Live "all" to "selected" with Actions on: restrict first (keeping SHA
/// pinning on while the lists are written), then the lists, then relax
/// pinning when that was declared.
Error applyRestrictAllThenSelected(actionsWrite& w, const ActionsSettings& declared, const ActionsSettings& live) {
  // Only a live true with a declared false counts as relaxing. The requests are then core with
  // pinning true, the lists, and core again with pinning false; otherwise the core body goes out
  // once, as built.
  bool relaxPinning = live.SHAPinningRequired == true && declared.SHAPinningRequired == false;
  nlohmann::json first = w.core;
  if (relaxPinning) first["sha_pinning_required"] = true;
  auto written = applyActionsWrite(w.client, w.result, w.corePath, first, OperationKind::kSetActionsPermissions);
  if (!written.ok()) return written.error();
  // Nothing has changed yet at this point, so the refusal can stay a recorded skip, and the lists
  // are not sent.
  if (!*written) {
    skipDependents(w.result, {OperationKind::kSetSelectedActionsPermissions});
    return Error();
  }
  // Actions are already restricted here, so even a scope refusal is an error: a mere skip would
  // hide that the policy is half applied.
  if (Error err = putActionsPolicy(w.client, w.selectedPath, w.selected)) {
    return Error::Wrap("setting selected actions permissions failed after actions were restricted to selected: ", err);
  }
  if (relaxPinning) {
    if (Error err = putActionsPolicy(w.client, w.corePath, w.core)) {
      return Error::Wrap("relaxing SHA pinning failed after selected actions restrictions were applied: ", err);
    }
  }
  return Error();
}

// The kind travels with the body so that a refusal is recorded under the reason for switching
// Actions off, not as an ordinary permissions write.
struct disableStep {
  nlohmann::json body;
  OperationKind kind;
};

/// The write that switches Actions off while the lists change, when the
/// change could otherwise let more run in between.
std::optional<disableStep> disableActionsStep(const ActionsSettings& declared, const ActionsSettings& live) {
  // The lists belong to the "selected" policy, so a live "local_only", for example, moves to it in
  // the same request that turns Actions off. This is tested before the enabled state and therefore
  // applies to Actions that are already off too.
  if (live.AllowedActions && *live.AllowedActions != kSelected) {
    return disableStep{{{"allowed_actions", kSelected}, {"enabled", false}},
                       OperationKind::kDisableActionsForSelectedTransition};
  }
  // Here the live policy is "selected" or unknown. Running Actions are paused when they are to end
  // up off or when the new lists would let more in; lists that only narrow are written while
  // Actions keep running.
  if (live.Enabled == true && (declared.Enabled == false || selectedPolicyBroadens(declared, live))) {
    return disableStep{{{"enabled", false}}, OperationKind::kDisableActionsForSelectedUpdate};
  }
  return std::nullopt;
}

// Writes the lists before the core body, so that Actions come back under the new lists. The core
// body was built from the live record read before the disabling step: if enabled was true and is
// not declared, the last write turns Actions on again.
Error applySelectedThenCore(actionsWrite& w, const ActionsSettings& declared, const ActionsSettings& live) {
  bool disabled = live.Enabled == false;
  std::optional<disableStep> disable = disableActionsStep(declared, live);
  if (disable) {
    auto written = applyActionsWrite(w.client, w.result, w.corePath, disable->body, disable->kind);
    if (!written.ok()) return written.error();
    // Without the pause, changing the lists would open the very gap it is meant to close, so both
    // later writes are skipped.
    if (!*written) {
      skipDependents(w.result, {OperationKind::kSetSelectedActionsPermissions, OperationKind::kSetActionsPermissions});
      return Error();
    }
    disabled = true;
  }
  if (Error err = putActionsPolicy(w.client, w.selectedPath, w.selected)) {
    // This test must precede the skip handling. After the disabling request Actions are off, and
    // only an error tells the user so; if no such request was sent, a refusal leaves the old state
    // untouched and can be recorded as a skip.
    if (disable) return Error::Wrap("setting selected actions permissions failed while actions are disabled: ", err);
    if (recordAccessError(w.result, Op(OperationKind::kSetSelectedActionsPermissions), err)) {
      skipDependents(w.result, {OperationKind::kSetActionsPermissions});
      return Error();
    }
    return Error::Wrap("setting selected actions permissions: ", err);
  }
  // The flag covers Actions found off as well as those switched off above. If neither applies, a
  // refused core write strands nothing in a paused state and stays a skip.
  if (!disabled) {
    auto written = applyActionsWrite(w.client, w.result, w.corePath, w.core, OperationKind::kSetActionsPermissions);
    return written.ok() ? Error() : written.error();
  }
  // This is the write that may bring Actions back, so its failure is an error even when it is a
  // scope refusal.
  if (Error err = putActionsPolicy(w.client, w.corePath, w.core)) {
    return Error::Wrap("setting final actions permissions failed while actions are disabled: ", err);
  }
  return Error();
}

enum class writeOrder { coreThenSelected, restrictAllThenSelected, selectedThenCore };

// Take live Actions on with "all", a declared "selected" and both writes wanted. If Actions stay
// on, the restriction goes first; if enabled is declared false, the lists go first behind a
// disabling step. A live "selected" or "local_only" also takes the lists first, as do Actions that
// are off or in an unknown state.
writeOrder planActionsWriteOrder(const ActionsSettings& declared, const ActionsSettings& live,
                                 const nlohmann::json& core, bool writeCore, bool writeSelected) {
  // An undeclared policy keeps its live value, so that value decides. If both are absent, the
  // comparison with "selected" fails and the plain order is taken.
  const std::optional<std::string>& target = declared.AllowedActions ? declared.AllowedActions : live.AllowedActions;
  if (target != kSelected || !writeCore || !writeSelected) return writeOrder::coreThenSelected;
  if (live.Enabled != true) return writeOrder::selectedThenCore;
  if (live.AllowedActions == "all" && core.value("enabled", false)) return writeOrder::restrictAllThenSelected;
  return writeOrder::selectedThenCore;
}

/// The exclusion is in the declared patterns, or one of them is an
/// exclusion wildcard ("!" prefix "*") whose prefix starts the exclusion.
bool exclusionCovered(const std::string& exclusion, const std::set<std::string>& declared) {
  if (declared.count(exclusion) != 0) return true;
  // Drops the "!". The caller passes only patterns that start with one, so the string is never
  // empty here.
  const std::string_view excluded = std::string_view(exclusion).substr(1);
  for (const std::string& pattern : declared) {
    if (pattern.size() < 2 || pattern.front() != '!' || pattern.back() != '*') continue;
    if (excluded.substr(0, pattern.size() - 2) == std::string_view(pattern).substr(1, pattern.size() - 2)) return true;
  }
  return false;
}

// Gives a missing or unrecognised policy the shape of a scope refusal, so it can be listed with
// the other warnings and skipped steps. The status 200 is set here, not taken from a response.
ErrInsufficientScope approvalUnknown(OperationKind kind) {
  ErrInsufficientScope unknown;
  unknown.status_code = 200;
  unknown.message = "current fork pull request contributor approval policy is unknown or invalid";
  unknown.operation = Op(kind);
  return unknown;
}

bool knownPolicy(const std::string& policy) {
  const auto& policies = model::ForkPRContributorApprovalPolicies();
  return std::find(policies.begin(), policies.end(), policy) != policies.end();
}

}  // namespace

Result<nlohmann::json> actionsCoreBody(const ActionsSettings& declared, const ActionsSettings& live) {
  // The condition tests presence, not the value, so a declared false wins over a live true.
  std::optional<bool> enabled = declared.Enabled ? declared.Enabled : live.Enabled;
  if (!enabled) return Error::New("current actions enabled state is unknown");
  nlohmann::json body = {{"enabled", *enabled}};
  // Undeclared settings are left out of the body instead of being copied from the live record.
  if (declared.AllowedActions) body["allowed_actions"] = *declared.AllowedActions;
  if (declared.SHAPinningRequired) body["sha_pinning_required"] = *declared.SHAPinningRequired;
  return body;
}

nlohmann::json actionsSelectedBody(const ActionsSettings& declared) {
  // A default json value is null, so without this an empty declaration would be sent as null
  // instead of {}.
  nlohmann::json body = nlohmann::json::object();
  if (declared.GitHubOwnedAllowed) body["github_owned_allowed"] = *declared.GitHubOwnedAllowed;
  if (declared.VerifiedAllowed) body["verified_allowed"] = *declared.VerifiedAllowed;
  if (declared.PatternsAllowed) {
    // Sorting a copy gives the same body whatever order the patterns were declared in.
    std::vector<std::string> patterns = *declared.PatternsAllowed;
    std::sort(patterns.begin(), patterns.end());
    body["patterns_allowed"] = patterns;
  }
  return body;
}

bool selectedPolicyBroadens(const ActionsSettings& declared, const ActionsSettings& live) {
  if (declared.GitHubOwnedAllowed == true && live.GitHubOwnedAllowed == false) return true;
  if (declared.VerifiedAllowed == true && live.VerifiedAllowed == false) return true;
  if (!declared.PatternsAllowed || !live.PatternsAllowed) return false;
  const std::set<std::string> wanted(declared.PatternsAllowed->begin(), declared.PatternsAllowed->end());
  const std::set<std::string> current(live.PatternsAllowed->begin(), live.PatternsAllowed->end());
  for (const std::string& pattern : wanted) {
    if (!pattern.starts_with('!') && current.count(pattern) == 0) return true;
  }
  for (const std::string& pattern : current) {
    if (pattern.starts_with('!') && !exclusionCovered(pattern, wanted)) return true;
  }
  return false;
}

Result<ActionsPolicyRead> ReadActionsPolicy(RESTClient& client, const std::string& owner, const std::string& repo,
                                            bool withSelected) {
  ActionsPolicyRead read;
  nlohmann::json answer;
  auto core = readPart(client, permissionsPath(owner, repo), OperationKind::kFetchActionsPermissions,
                       "fetching actions permissions", read.warnings, answer);
  if (!core.ok()) return core.error();
  // The settings stay absent, which lets callers tell a refused read from Actions that are off.
  if (!*core) return read;
  ActionsSettings& live = read.settings;
  MemberReader coreMembers(answer, "actions permissions");
  live.Enabled = coreMembers.Flag("enabled");
  live.AllowedActions = coreMembers.Text("allowed_actions");
  live.SHAPinningRequired = coreMembers.Flag("sha_pinning_required");
  // One check serves the three members above and must come before AllowedActions decides whether
  // the lists are fetched.
  if (coreMembers.err()) return Error::Wrap("fetching actions permissions: ", coreMembers.err());
  if (!withSelected || *live.AllowedActions != kSelected) return read;

  nlohmann::json lists;
  auto selected = readPart(client, permissionsPath(owner, repo, "/selected-actions"),
                           OperationKind::kFetchSelectedActionsPermissions, "fetching selected actions permissions",
                           read.warnings, lists);
  if (!selected.ok()) return selected.error();
  // The core values already read are kept, with the warning about the lists beside them.
  if (!*selected) return read;
  MemberReader listMembers(lists, "selected actions permissions");
  live.GitHubOwnedAllowed = listMembers.Flag("github_owned_allowed");
  live.VerifiedAllowed = listMembers.Flag("verified_allowed");
  live.PatternsAllowed = listMembers.TextList("patterns_allowed");
  if (listMembers.err()) return Error::Wrap("fetching selected actions permissions: ", listMembers.err());
  return read;
}

Result<ApplyResult> ApplyActionsPolicy(RESTClient& client, const std::string& owner, const std::string& repo,
                                       const ActionsSettings& declared, const ActionsSettings& live, bool writeCore,
                                       bool writeSelected) {
  // Built before any request and even when only the lists are written, so an unknown enabled state
  // fails with nothing sent.
  auto core = actionsCoreBody(declared, live);
  if (!core.ok()) return core.error();
  actionsWrite w{client, permissionsPath(owner, repo), permissionsPath(owner, repo, "/selected-actions"), *core,
                 actionsSelectedBody(declared), {}};
  Error err;
  switch (planActionsWriteOrder(declared, live, *core, writeCore, writeSelected)) {
    case writeOrder::coreThenSelected:
      err = applyCoreThenSelected(w, writeCore, writeSelected);
      break;
    case writeOrder::restrictAllThenSelected:
      err = applyRestrictAllThenSelected(w, declared, live);
      break;
    case writeOrder::selectedThenCore:
      err = applySelectedThenCore(w, declared, live);
      break;
  }
  if (err) return err;
  // The explicit move is needed because a member of a local variable is not moved implicitly on
  // return.
  return std::move(w.result);
}

// The order decides which message appears: 120 fails on the fixed range even without a live
// record, while 60 with a live maximum of 30 passes the range and fails on the maximum.
Error ValidateDays(const std::optional<ActionsRetentionResponse>& current, int64_t days) {
  if (days < 1 || days > 90) return Error::New("actions.artifact_and_log_retention.days must be between 1 and 90");
  if (!current || !current->Days || *current->Days < 1) {
    return Error::New("current actions artifact and log retention days is unknown or invalid");
  }
  if (!current->MaximumAllowedDays || *current->MaximumAllowedDays < 1) {
    return Error::New("current actions artifact and log retention maximum_allowed_days is unknown or invalid");
  }
  if (days > *current->MaximumAllowedDays) {
    return Error::New(fmt::format("actions.artifact_and_log_retention.days exceeds the allowed maximum of {} days",
                                  *current->MaximumAllowedDays));
  }
  return Error();
}

Result<ActionsRetentionRead> ReadActionsRetention(RESTClient& client, const std::string& owner,
                                                  const std::string& repo) {
  ActionsRetentionRead read;
  nlohmann::json answer;
  auto ok = readPart(client, permissionsPath(owner, repo, "/artifact-and-log-retention"),
                     OperationKind::kFetchArtifactAndLogRetention, "fetching actions artifact and log retention",
                     read.warnings, answer);
  if (!ok.ok()) return ok.error();
  if (!*ok) return read;
  MemberReader members(answer, "actions artifact and log retention");
  ActionsRetentionResponse response{members.Integer("days"), members.Integer("maximum_allowed_days")};
  if (members.err()) return Error::Wrap("fetching actions artifact and log retention: ", members.err());
  // Set only once both members have been read without error, so a malformed answer fails the call
  // instead of leaving a partial record.
  read.response = response;
  return read;
}

Result<ApplyResult> ApplyActionsRetention(RESTClient& client, const std::string& owner, const std::string& repo,
                                          int64_t days, const std::optional<ActionsRetentionResponse>& current) {
  if (Error err = ValidateDays(current, days)) return err;
  ApplyResult result;
  // The validation above has established that the live record and its days are present, so it must
  // stay ahead of this dereference.
  if (current->Days == days) return result;
  auto written = applyActionsWrite(client, result, permissionsPath(owner, repo, "/artifact-and-log-retention"),
                                   {{"days", days}}, OperationKind::kSetArtifactAndLogRetention);
  if (!written.ok()) return written.error();
  return result;
}

bool ForkPRContributorApprovalResponse::known() const { return ApprovalPolicy && knownPolicy(*ApprovalPolicy); }

Result<ForkPRContributorApprovalRead> ReadForkPRContributorApproval(RESTClient& client, const std::string& owner,
                                                                    const std::string& repo) {
  ForkPRContributorApprovalRead read;
  nlohmann::json repository;
  // The visibility request carries the approval's own kind, so a refusal here is reported as the
  // approval policy not being readable.
  auto visible = readPart(client, RepoPath(owner, repo), OperationKind::kFetchForkPRContributorApproval,
                          "fetching repository visibility for fork pull request contributor approval", read.warnings,
                          repository);
  if (!visible.ok()) return visible.error();
  if (!*visible) return read;
  MemberReader visibility(repository, "repository");
  const bool isPrivate = visibility.Flag("private");
  if (visibility.err()) {
    return Error::Wrap("fetching repository visibility for fork pull request contributor approval: ",
                       visibility.err());
  }
  // A private repository ends the read before the approval request is sent, with a setup skip as
  // the warning instead of a scope refusal.
  if (isPrivate) {
    auto skipped = std::make_shared<ErrSetupSkipped>();
    skipped->reason = kSetupNotAvailable;
    skipped->operation = Op(OperationKind::kFetchForkPRContributorApproval);
    read.warnings.push_back(Error(skipped));
    return read;
  }
  nlohmann::json answer;
  auto ok = readPart(client, permissionsPath(owner, repo, "/fork-pr-contributor-approval"),
                     OperationKind::kFetchForkPRContributorApproval, "fetching fork pull request contributor approval",
                     read.warnings, answer);
  if (!ok.ok()) return ok.error();
  if (!*ok) return read;
  ForkPRContributorApprovalResponse response;
  MemberReader members(answer, "fork pull request contributor approval");
  response.ApprovalPolicy = members.OptionalText("approval_policy");
  if (members.err()) return Error::Wrap("fetching fork pull request contributor approval: ", members.err());
  // An answer without a recognised policy is kept out of the response and becomes a warning, so a
  // response from this read holds a known policy.
  if (response.known()) {
    read.response = response;
  } else {
    read.warnings.push_back(Error::Make<ErrInsufficientScope>(approvalUnknown(OperationKind::kFetchForkPRContributorApproval)));
  }
  return read;
}

Result<ApplyResult> ApplyForkPRContributorApproval(RESTClient& client, const std::string& owner,
                                                   const std::string& repo, const std::string& policy,
                                                   const std::optional<ForkPRContributorApprovalResponse>& current) {
  // Checked before the live policy, so an invalid declaration is an error even when the live one
  // is unknown.
  if (!knownPolicy(policy)) return Error::New("actions.fork_pr_contributor_approval.approval_policy is invalid");
  ApplyResult result;
  if (!current || !current->known()) {
    result.skipped.push_back({Op(OperationKind::kSetForkPRContributorApproval),
                              Error::Make<ErrInsufficientScope>(approvalUnknown(OperationKind::kSetForkPRContributorApproval))});
    return result;
  }
  // known() above guarantees that the live policy has a value here. Equal policies return an empty
  // result without a request.
  if (*current->ApprovalPolicy == policy) return result;
  auto written = applyActionsWrite(client, result, permissionsPath(owner, repo, "/fork-pr-contributor-approval"),
                                   {{"approval_policy", policy}}, OperationKind::kSetForkPRContributorApproval);
  if (!written.ok()) return written.error();
  return result;
}

}  // namespace vestak::gh
