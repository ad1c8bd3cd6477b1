/*
 * Compares the declared `actions` settings with those read from the repository and writes the
 * groups that differ. ProcessActions gathers up to three reads into one `live` object and one list
 * of warnings; compareActions turns the settings into rows, and suppressActionsReadWarnings
 * corrects those rows for reads that were refused. The category of a row steers the rest:
 * actionsChanges picks the groups to write from the "would set" rows alone. The correction
 * therefore has to run before the groups are picked, or keys whose live value could not be read
 * would cause writes.
 */
#include "internal/settings/actions_stage.hpp"

#include <algorithm>

#include "internal/gh/actions.hpp"
#include "internal/gh/errors.hpp"
#include "internal/settings/actions_fields.hpp"
#include "internal/settings/setting_rows.hpp"

namespace vestak::settings {

namespace {

using G = actionsFieldGroup;
using model::ActionsSettings;

constexpr std::string_view kSection = "actions";

std::vector<std::string> sortedCopy(std::vector<std::string> items) {
  std::sort(items.begin(), items.end());
  return items;
}

// Adds a row for each refused write behind the rows already there and puts the section on it; the
// earlier rows are left as they were.
void appendSkipped(std::vector<stage::RepoSettingResult>& rows, const gh::ApplyResult& result) {
  for (stage::RepoSettingResult& row : skippedToResults(&result)) {
    row.Section = std::string(kSection);
    rows.push_back(std::move(row));
  }
}

}  // namespace

std::vector<stage::RepoSettingResult> compareActions(const ActionsSettings& declared, const ActionsSettings& live) {
  std::vector<stage::RepoSettingResult> rows;
  for (const actionsField& field : actionsFields()) {
    // An undeclared key gets no row, and so cannot cause a write through actionsChanges.
    if (!field.declared(declared)) continue;
    auto [value, same] = field.compare(declared, live);
    stage::RepoSettingResult row;
    row.Section = std::string(kSection);
    row.Field = field.key;
    row.Category = same ? stage::RepoSettingCategory::NoChange : stage::RepoSettingCategory::WouldSet;
    row.Value = std::move(value);
    row.Before = actionsLiveValue(field.key, live);
    // Only the pattern list also carries its items, sorted on both sides so that order alone shows
    // no difference. The dereference relies on the check of field.declared above.
    if (field.key == "patterns_allowed") {
      row.AfterItems = sortedCopy(*declared.PatternsAllowed);
      if (live.PatternsAllowed) row.BeforeItems = sortedCopy(*live.PatternsAllowed);
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// Looks only at rows still marked "would set", so a key already turned into a skip is not reported
// again. Direction matters: `enabled` going from false to true is returned, from true to false it
// is not.
std::vector<std::string> actionsCoreBroadening(const std::vector<stage::RepoSettingResult>& rows,
                                               const ActionsSettings& declared, const ActionsSettings& live) {
  std::vector<std::string> keys;
  for (const stage::RepoSettingResult& row : rows) {
    if (row.Category != stage::RepoSettingCategory::WouldSet) continue;
    if (row.Field == "enabled" && declared.Enabled == true && live.Enabled == false) keys.push_back(row.Field);
    if (row.Field == "sha_pinning_required" && declared.SHAPinningRequired == false &&
        live.SHAPinningRequired == true) {
      keys.push_back(row.Field);
    }
  }
  return keys;
}

std::vector<stage::RepoSettingResult> suppressActionsReadWarnings(std::vector<stage::RepoSettingResult> rows,
                                                                  const std::vector<Error>& warnings,
                                                                  const ActionsSettings& declared,
                                                                  const ActionsSettings& live) {
  for (const Error& warning : warnings) {
    if (const auto* skipped = warning.As<gh::ErrSetupSkipped>();
        skipped && skipped->operation.kind == gh::OperationKind::kFetchForkPRContributorApproval) {
      for (stage::RepoSettingResult& row : rows) {
        if (actionsFieldGroupFor(row.Field) == G::actionsGroupForkApproval)
          row = skipResult(row, stage::RepoSettingCategory::WouldSkip, skipped->reason);
      }
      continue;
    }
    const auto* scope = warning.As<gh::ErrInsufficientScope>();
    if (!scope) continue;
    std::vector<std::string> keys;
    switch (scope->operation.kind) {
      case gh::OperationKind::kFetchActionsPermissions:
        // A refused permissions read takes the keys of the selected lists with it, so neither
        // group is left to write.
        keys = actionsFieldNames({G::actionsGroupCore, G::actionsGroupSelected});
        break;
      case gh::OperationKind::kFetchSelectedActionsPermissions:
        keys = actionsFieldNames({G::actionsGroupSelected});
        // With the selected lists unknown, switching `enabled` on or `sha_pinning_required` off
        // would widen access under limits that could not be read, so those keys are held back too.
        // They must be found before the loop below rewrites the rows, since only "would set" rows
        // count.
        for (std::string& key : actionsCoreBroadening(rows, declared, live)) keys.push_back(std::move(key));
        break;
      case gh::OperationKind::kFetchArtifactAndLogRetention:
        keys = actionsFieldNames({G::actionsGroupRetention});
        break;
      case gh::OperationKind::kFetchForkPRContributorApproval:
        keys = actionsFieldNames({G::actionsGroupForkApproval});
        break;
      default:
        keys = actionsFieldNames({G::actionsGroupCore});
    }
    for (const std::string& key : keys) rows = replaceWithScopeSkip(std::move(rows), kSection, key);
  }
  return rows;
}

std::set<actionsFieldGroup> actionsChanges(const std::vector<stage::RepoSettingResult>& rows) {
  std::set<actionsFieldGroup> changed;
  for (const stage::RepoSettingResult& row : rows) {
    if (row.Category != stage::RepoSettingCategory::WouldSet) continue;
    // Several changed keys of one group collapse into one entry, because a group is written whole.
    if (auto group = actionsFieldGroupFor(row.Field)) changed.insert(*group);
  }
  return changed;
}

stage::RowsResult<stage::RepoSettingResult> ProcessActions(const config::Config* cfg, stage::ApplyMode mode,
                                                           const stage::RepoTarget& target) {
  // Nothing to do gives no rows and no error; the config and the client are dereferenced only
  // after these checks.
  if (!cfg || !cfg->Actions || !actionsConfigured(*cfg->Actions) || !target.Found) return {};
  const ActionsSettings& declared = *cfg->Actions;
  gh::RESTClient& client = *target.Client;

  ActionsSettings live;
  std::vector<Error> warnings;
  // One call serves both groups; its last argument asks for the selected lists only when one of
  // their keys is declared.
  if (actionsGroupSet(declared, G::actionsGroupCore) || actionsGroupSet(declared, G::actionsGroupSelected)) {
    auto read =
        gh::ReadActionsPolicy(client, target.Owner, target.Repo, actionsGroupSet(declared, G::actionsGroupSelected));
    if (!read.ok()) return {{}, read.error()};
    // This replaces the whole object, so it has to come before the retention and approval values
    // are filled in below. `warnings` is likewise assigned here and only appended to later.
    live = read->settings;
    warnings = read->warnings;
  }
  std::optional<gh::ActionsRetentionResponse> retention;
  if (actionsGroupSet(declared, G::actionsGroupRetention)) {
    auto read = gh::ReadActionsRetention(client, target.Owner, target.Repo);
    if (!read.ok()) return {{}, read.error()};
    warnings.insert(warnings.end(), read->warnings.begin(), read->warnings.end());
    retention = read->response;
    if (retention) {
      // A failed check of the declared days ends the stage here, in every mode and before anything
      // is written. Without a response there is nothing to check against.
      if (Error err = gh::ValidateDays(retention, *declared.ArtifactAndLogRetention->Days)) return {{}, err};
      live.ArtifactAndLogRetention = model::ArtifactAndLogRetentionSettings{retention->Days, {}};
    }
  }
  std::optional<gh::ForkPRContributorApprovalResponse> approval;
  if (actionsGroupSet(declared, G::actionsGroupForkApproval)) {
    auto read = gh::ReadForkPRContributorApproval(client, target.Owner, target.Repo);
    if (!read.ok()) return {{}, read.error()};
    warnings.insert(warnings.end(), read->warnings.begin(), read->warnings.end());
    approval = read->response;
    if (approval)
      live.ForkPRContributorApproval = model::ForkPRContributorApprovalSettings{approval->ApprovalPolicy, {}};
  }

  std::vector<stage::RepoSettingResult> rows =
      suppressActionsReadWarnings(compareActions(declared, live), warnings, declared, live);
  if (!stage::ShouldWrite(mode)) return {std::move(rows), Error()};

  const std::set<actionsFieldGroup> changed = actionsChanges(rows);
  bool core = changed.count(G::actionsGroupCore) != 0;
  bool selected = changed.count(G::actionsGroupSelected) != 0;
  if (core || selected) {
    auto applied = gh::ApplyActionsPolicy(client, target.Owner, target.Repo, declared, live, core, selected);
    if (!applied.ok()) return {{}, applied.error()};
    appendSkipped(rows, *applied);
  }
  if (changed.count(G::actionsGroupRetention) != 0) {
    // A changed group implies a row, and a row implies a declared key, which the dereference of
    // the declared days relies on.
    auto applied = gh::ApplyActionsRetention(client, target.Owner, target.Repo, *declared.ArtifactAndLogRetention->Days,
                                             retention);
    if (!applied.ok()) return {{}, applied.error()};
    appendSkipped(rows, *applied);
  }
  if (changed.count(G::actionsGroupForkApproval) != 0) {
    auto applied = gh::ApplyForkPRContributorApproval(client, target.Owner, target.Repo,
                                                      *declared.ForkPRContributorApproval->ApprovalPolicy, approval);
    if (!applied.ok()) return {{}, applied.error()};
    appendSkipped(rows, *applied);
  }
  return {std::move(rows), Error()};
}

}  // namespace vestak::settings
