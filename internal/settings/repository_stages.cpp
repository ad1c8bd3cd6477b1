/*
 * Runs the settings stages one after another through a table of functions with the same signature
 * and joins their rows into one result. The table's order is both the order of execution and the
 * order of the rows.
 */
#include "internal/settings/repository_stages.hpp"

#include "internal/settings/actions_stage.hpp"
#include "internal/settings/repo_settings_stage.hpp"
#include "internal/settings/ruleset_stage.hpp"
#include "internal/settings/setup_stages.hpp"

namespace vestak::settings {

stage::RowsResult<stage::RepoSettingResult> ProcessRepositoryStages(const config::Config* cfg, stage::ApplyMode mode,
                                                                    const stage::RepoTarget& target) {
  using Stage = stage::RowsResult<stage::RepoSettingResult> (*)(const config::Config*, stage::ApplyMode,
                                                                const stage::RepoTarget&);
  static const Stage stages[] = {ProcessRepoSettings, ProcessImmutableReleases, ProcessActions,
                                 ProcessCodeScanning, ProcessCodeQuality,       ProcessRuleset};
  stage::RowsResult<stage::RepoSettingResult> out;
  for (Stage next : stages) {
    stage::RowsResult<stage::RepoSettingResult> rows = next(cfg, mode, target);
    // Rows are added before the error is checked, so whatever a failing stage did return is kept;
    // the stages after it do not run.
    out.value.insert(out.value.end(), rows.value.begin(), rows.value.end());
    if (rows.err) {
      out.err = rows.err;
      return out;
    }
  }
  return out;
}

}  // namespace vestak::settings
