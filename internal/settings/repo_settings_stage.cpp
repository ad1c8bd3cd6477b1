/*
 * Compares the declared repository settings with what GitHub reports and, in a writing mode, sends
 * the differences. ProcessRepoSettings reads the live state, compareSettings turns both records
 * into rows, and readWarningsToResults then replaces the rows whose live value could not be read.
 * The write is built from those final rows, so the replacement has to come before it. A failed
 * read or write returns an error without rows, while a refused one becomes a skip row.
 */
#include "internal/settings/repo_settings_stage.hpp"

#include <map>
#include <string>

#include "internal/config/validate_messages.hpp"
#include "internal/gh/errors.hpp"
#include "internal/gh/repo_settings.hpp"
#include "internal/settings/setting_rows.hpp"

namespace vestak::settings {

namespace {

using model::RepositorySettings;

constexpr std::string_view kReapplyDependencyGraph = "reapply enable request for Dependency Graph";

/// The keys each refused read covers, by operation kind.
const std::map<int, std::vector<std::string>>& readWarningKeys() {
  // Built on first use and shared by reference afterwards. Kind 0, which warningOperation returns
  // for unrelated warnings, has no entry, so such warnings change no row.
  static const std::map<int, std::vector<std::string>> table = {
      {7, {"default_workflow_permissions", "can_approve_pull_request_reviews"}},
      {9, {"private_vulnerability_reporting_enabled"}},
      {10, {"vulnerability_alerts_enabled"}},
      {11, {"automated_security_fixes_enabled"}},
      {17, {"secret_scanning", "secret_scanning_push_protection", "secret_scanning_non_provider_patterns"}},
  };
  return table;
}

stage::RepoSettingResult topicsRow(const std::vector<std::string>& declared,
                                   const std::optional<std::vector<std::string>>& live) {
  // The lists are compared as sets: declared "b, a" against live "a, b" is no change.
  stage::RepoSettingResult row;
  row.Field = "topics";
  row.Value = config::joinTexts(declared, ", ");
  row.AfterItems = declared;
  // An absent live list means its value is unknown, so the row asks for a write and leaves Before
  // empty.
  if (!live) {
    row.Category = stage::RepoSettingCategory::WouldSet;
  } else if (equalStringSets(declared, *live)) {
    row.Category = stage::RepoSettingCategory::NoChange;
    // The declared order is repeated here, so an equal set does not look like a reordering.
    row.Before = row.Value;
    row.BeforeItems = declared;
  } else {
    row.Category = stage::RepoSettingCategory::WouldSet;
    row.Before = config::joinTexts(*live, ", ");
    row.BeforeItems = *live;
  }
  return row;
}

}  // namespace

int warningOperation(const Error& warning) {
  const auto* scope = warning.As<gh::ErrInsufficientScope>();
  return scope ? int(scope->operation.kind) : 0;
}

std::vector<stage::RepoSettingResult> compareSettings(const RepositorySettings& declared,
                                                      const RepositorySettings& live) {
  std::vector<stage::RepoSettingResult> rows;
  const auto liveFields = model::RepositorySettingFields(&live);
  for (const auto& field : model::RepositorySettingFields(&declared)) {
    // Skipping unset fields here is what makes the double dereferences of declared values below
    // valid.
    if (!field.Set) continue;
    if (const auto* list = field.TextListValue(declared)) {
      rows.push_back(topicsRow(**list, *field.TextListValue(live)));
      continue;
    }
    stage::RepoSettingResult row;
    row.Field = field.YAMLKey;
    bool equal = false;
    if (const auto* text = field.TextValue(declared)) {
      const auto& liveText = *field.TextValue(live);
      row.Value = **text;
      row.Before = liveText.value_or("");
      // An absent live text is unequal even to a declared empty string, although Value and Before
      // then both read "".
      equal = liveText && *liveText == **text;
    } else if (const auto* flag = field.FlagValue(declared)) {
      const auto& liveFlag = *field.FlagValue(live);
      row.Value = boolText(**flag);
      row.Before = liveFlag ? boolText(*liveFlag) : "";
      equal = liveFlag && *liveFlag == **flag;
      // Only an equal true is turned into a change; an equal false stays "no change".
      if (equal && **flag && field.YAMLKey == "vulnerability_alerts_enabled") {
        // Sending the enable request again keeps the Dependency Graph on.
        equal = false;
        row.Annotation = std::string(kReapplyDependencyGraph);
      }
    } else {
      continue;  // no other kind of key in the record
    }
    row.Category = equal ? stage::RepoSettingCategory::NoChange : stage::RepoSettingCategory::WouldSet;
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<stage::RepoSettingResult> readWarningsToResults(std::vector<stage::RepoSettingResult> rows,
                                                            const std::vector<Error>& warnings,
                                                            const RepositorySettings& declared,
                                                            const RepositorySettings& live) {
  for (const Error& warning : warnings) {
    int kind = warningOperation(warning);
    auto keys = readWarningKeys().find(kind);
    if (keys == readWarningKeys().end()) continue;
    for (const std::string& key : keys->second) rows = replaceWithScopeSkip(std::move(rows), "", key);
    // Fixes depend on alerts, whose state is unknown after this refusal. Declared true against
    // live false would need a write, so that key is skipped too; an absent value on either side
    // fails the test.
    if (kind == 10 && declared.AutomatedSecurityFixesEnabled == true && live.AutomatedSecurityFixesEnabled == false) {
      rows = replaceWithScopeSkip(std::move(rows), "", "automated_security_fixes_enabled");
    }
    // The reverse case: alerts are to go from on to off while the state of the fixes is unknown.
    if (kind == 11 && declared.VulnerabilityAlertsEnabled == false && live.VulnerabilityAlertsEnabled == true) {
      rows = replaceWithScopeSkip(std::move(rows), "", "vulnerability_alerts_enabled");
    }
  }
  return rows;
}

stage::RowsResult<stage::RepoSettingResult> ProcessRepoSettings(const config::Config* cfg, stage::ApplyMode mode,
                                                                const stage::RepoTarget& target) {
  if (!cfg || !cfg->Repository) return {};
  // A copy, so dropping the homepage below leaves the caller's configuration intact.
  RepositorySettings declared = *cfg->Repository;
  // A homepage the tool inferred itself is left to the Pages stage, which
  // points it at the Pages site.
  if (config::PagesEnabled(cfg) && !config::HomepageDeclared(*cfg) && declared.Homepage) declared.Homepage.reset();
  if (target.missingRepo("Repository settings")) return {};

  auto read = gh::ReadRepoSettings(*target.Client, target.Owner, target.Repo);
  if (!read.ok()) return {{}, read.error()};
  RepositorySettings live = read->settings;
  // A wiki switched on earlier in the run counts as on even if this read still says false.
  if (target.WikiEnabledViaAPI) live.HasWiki = true;

  // Declared alerts may be false or absent here, but live alerts must be known to be off. The
  // stage goes on after the warning.
  if (declared.AutomatedSecurityFixesEnabled == true && declared.VulnerabilityAlertsEnabled != true &&
      live.VulnerabilityAlertsEnabled == false) {
    static_cast<void>(target.stderr().Write(
        "warning: automated_security_fixes_enabled is true but vulnerability alerts are disabled on GitHub; enable "
        "vulnerability_alerts_enabled first\n"));
  }

  std::vector<stage::RepoSettingResult> rows =
      readWarningsToResults(compareSettings(declared, live), read->warnings, declared, live);

  if (stage::ShouldWrite(mode) && hasChanges(rows)) {
    // Keys that became skip rows are no longer "would set", so they stay out of the write.
    RepositorySettings changed = changedSettings(declared, rows, model::RepositorySettingFields);
    auto applied = gh::ApplyRepoSettings(*target.Client, target.Owner, target.Repo, changed, live);
    if (!applied.ok()) return {{}, applied.error()};
    // A refused write adds a row; the key's own "would set" row stays in place.
    for (stage::RepoSettingResult& skip : skippedToResults(&*applied)) rows.push_back(std::move(skip));
  }
  return {std::move(rows), Error()};
}

}  // namespace vestak::settings
