/*
 * Runs the code scanning, code quality and immutable releases sections for one repository. The
 * first two share processSetupSection, which feeds their compare function, field table and GitHub
 * calls to the common driver. Immutable releases has a single key and follows its own shorter path
 * of read, compare and write. In each case a section that isn't declared returns no rows and calls
 * nothing.
 */
#include "internal/settings/setup_stages.hpp"

#include "internal/gh/code_setups.hpp"
#include "internal/gh/errors.hpp"
#include "internal/gh/immutable_releases.hpp"
#include "internal/settings/setting_rows.hpp"
#include "internal/settings/setup_driver.hpp"

namespace vestak::settings {

namespace {

/// Reads, compares and writes one setup through the shared driver.
template <class Settings, class Read, class Apply>
stage::RowsResult<stage::RepoSettingResult> processSetupSection(
    const Settings& declared, stage::ApplyMode mode,
    std::vector<stage::RepoSettingResult> (*compare)(const Settings&, const Settings&),
    std::vector<model::SettingField<Settings>> (*fields)(const Settings*), Read read, Apply apply) {
  // Comparing with a default record yields the offline rows: with no live values, each declared
  // key that makes a row says "would set". The driver uses them to see whether a read is needed
  // and to build skips if it is refused.
  return processSetup(
      compare(declared, Settings{}), mode,
      [&]() -> Result<std::vector<stage::RepoSettingResult>> {
        auto live = read();
        if (!live.ok()) return live.error();
        return compare(declared, *live);
      },
      [&](const std::vector<stage::RepoSettingResult>& rows) {
        // Cuts the declaration down before the write. If the state differs but the languages
        // match, the write receives the state alone.
        return apply(changedSettings(declared, rows, fields));
      });
}

}  // namespace

std::vector<stage::RepoSettingResult> compareCodeScanning(const model::CodeScanningSettings& declared,
                                                          const model::CodeScanningSettings& live) {
  // The keys used here must equal the YAML keys of the section's field table: changedSettings
  // matches rows to fields by that text, and a key that differs would be left out of the write
  // without an error.
  resultComparer rows("code_scanning");
  rows.str("state", declared.State, live.State);
  rows.str("query_suite", declared.QuerySuite, live.QuerySuite);
  rows.str("threat_model", declared.ThreatModel, live.ThreatModel);
  rows.languages(declared.Languages, live.Languages);
  return rows.take();
}

std::vector<stage::RepoSettingResult> compareCodeQuality(const model::CodeQualitySettings& declared,
                                                         const model::CodeQualitySettings& live) {
  resultComparer rows("code_quality");
  rows.str("state", declared.State, live.State);
  rows.languages(declared.Languages, live.Languages);
  return rows.take();
}

stage::RowsResult<stage::RepoSettingResult> ProcessCodeScanning(const config::Config* cfg, stage::ApplyMode mode,
                                                                const stage::RepoTarget& target) {
  // Checked before the lambdas are made, because they dereference the target's client when the
  // driver calls them.
  if (!cfg || !cfg->CodeScanning || !target.Found) return {};
  return processSetupSection(
      *cfg->CodeScanning, mode, compareCodeScanning, model::CodeScanningSettingFields,
      [&] { return gh::ReadCodeScanningSetup(*target.Client, target.Owner, target.Repo); },
      [&](const model::CodeScanningSettings& changed) {
        return gh::ApplyCodeScanningSetup(*target.Client, target.Owner, target.Repo, changed);
      });
}

stage::RowsResult<stage::RepoSettingResult> ProcessCodeQuality(const config::Config* cfg, stage::ApplyMode mode,
                                                               const stage::RepoTarget& target) {
  if (!cfg || !cfg->CodeQuality || !target.Found) return {};
  return processSetupSection(
      *cfg->CodeQuality, mode, compareCodeQuality, model::CodeQualitySettingFields,
      [&] { return gh::ReadCodeQualitySetup(*target.Client, target.Owner, target.Repo); },
      [&](const model::CodeQualitySettings& changed) {
        return gh::ApplyCodeQualitySetup(*target.Client, target.Owner, target.Repo, changed);
      });
}

stage::RowsResult<stage::RepoSettingResult> ProcessImmutableReleases(const config::Config* cfg, stage::ApplyMode mode,
                                                                     const stage::RepoTarget& target) {
  // Tests that the key is present, not that it is true: a declared false goes on and can switch
  // the feature off.
  if (!(cfg && cfg->ImmutableReleases && cfg->ImmutableReleases->Enabled)) return {};
  if (target.missingRepo("Immutable releases")) return {};
  const bool want = *cfg->ImmutableReleases->Enabled;
  stage::RepoSettingResult row;
  row.Section = "immutable_releases";
  row.Field = "enabled";
  // Starts as a change and is corrected below. A preview, or a write that succeeds, leaves it as
  // it is.
  row.Category = stage::RepoSettingCategory::WouldSet;
  row.Value = boolText(want);

  Error err;
  auto live = gh::ReadImmutableReleases(*target.Client, target.Owner, target.Repo);
  if (live.ok()) {
    row.Before = boolText(*live->Enabled);
    // Comes before the equality test, so declaring false under an owner's enforcement is reported
    // as a skip whatever the live value. Declaring true isn't affected and goes on to the
    // comparison.
    if (!want && *live->EnforcedByOwner) {
      row.Category = stage::RepoSettingCategory::WouldSkip;
      row.Annotation = std::string(stage::kEnforcedByOwner);
    } else if (want == *live->Enabled) {
      row.Category = stage::RepoSettingCategory::NoChange;
    } else if (stage::ShouldWrite(mode)) {
      err = gh::ApplyImmutableReleases(*target.Client, target.Owner, target.Repo, want);
    }
  } else {
    err = live.error();
  }
  // Failures of the read and of the write meet here. A missing scope keeps the row as a skip, with
  // the before text filled only if the read had succeeded; any other error returns without a row.
  if (err) {
    if (!err.Is<gh::ErrInsufficientScope>()) return {{}, err};
    row.Category = stage::RepoSettingCategory::WouldSkip;
    row.Annotation = "insufficient scope";
  }
  return {{std::move(row)}, Error()};
}

}  // namespace vestak::settings
