/*
 * Repairs a configuration in place, checks it, and merges the defaults when its own swatch entry
 * calls for that. The repairs come before the checks, so that the checks judge the settled values.
 * A merge brings in new values, so the check list runs again after it, and the completeness checks
 * wait until the defaults have filled their gaps. An error returns at once and leaves the changes
 * made so far in the configuration.
 */
#include "internal/config/prepare.hpp"

#include "internal/config/defaults.hpp"
#include "internal/config/load.hpp"
#include "internal/config/validate_pages.hpp"
#include "internal/config/validate_repository.hpp"
#include "internal/config/validate_ruleset.hpp"
#include "internal/config/validate_social.hpp"
#include "internal/config/validate_variables.hpp"

namespace vestak::config {

Error ValidateForRun(const Config& cfg) {
  using Check = Error (*)(const Config&);
  // The order decides which error is reported when several checks would fail.
  static const Check kChecks[] = {
      ValidatePages,          ValidateSocial,        ValidateVariables,     ValidateImmutableReleases,
      ValidateSwatches,       ValidatePaths,         ValidateDuplicatePaths, ValidateRepoSettings,
      ValidateActions,        ValidateCodeScanning,  ValidateCodeQuality,   ValidateRuleset,
  };
  for (Check check : kChecks) {
    if (Error err = check(cfg)) return err;
  }
  return Error();
}

Result<bool> PrepareForRun(Config& cfg, bool recut, const WarningSink& warn) {
  auto say = [&](std::string_view line) {
    // Calling an empty std::function throws, so a caller without a sink gets silence instead.
    if (warn) warn(line);
  };
  bool changed = RemoveRetiredWorkflowEntries(cfg);
  if (auto line = NormaliseSecurityPrerequisites(cfg)) {
    say(*line);
    changed = true;
  }
  auto secret = NormaliseSecretScanningPrerequisites(cfg);
  for (const auto& line : secret) say(line);
  if (!secret.empty()) changed = true;

  if (Error err = ValidateForRun(cfg)) return err;

  // The first entry for the configuration file itself decides on merging.
  for (const auto& entry : cfg.Swatches) {
    if (entry.Path != ".vestak.yml") continue;
    if (entry.Alteration == swatch::kAlways || (entry.Alteration == swatch::kFirstFit && recut)) {
      auto merged = MergeDefaults(cfg);
      if (!merged.ok()) return merged.error();
      if (*merged) changed = true;
      if (Error err = ValidateForRun(cfg)) return err;
    }
    // Required after a merge: MergeDefaults may append to cfg.Swatches, which can invalidate this
    // loop's iterators and the entry reference.
    break;
  }

  if (Error err = ValidateCompleteActions(cfg)) return err;
  if (Error err = ValidateCompleteRuleset(cfg)) return err;
  for (const auto& line : RulesetMergeMethodWarnings(cfg)) say(line);
  return changed;
}

}  // namespace vestak::config
