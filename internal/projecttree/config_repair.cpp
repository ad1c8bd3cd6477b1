/*
 * Repairs a loaded configuration in memory and rewrites its file. prepareAlterConfig changes the
 * configuration, validates it and may merge the defaults. refitConfig then takes a configuration
 * through applyRefittedConfig, which asks planRefittedConfig for the new text, backs up the old
 * file if comments would be lost, and writes only when the mode allows it. The backup comes before
 * the write, so a failed backup leaves the configuration file as it was.
 */
#include "internal/projecttree/config_repair.hpp"

#include "internal/config/defaults.hpp"
#include "internal/config/load.hpp"
#include "internal/config/validate_pages.hpp"
#include "internal/config/validate_repository.hpp"
#include "internal/config/validate_ruleset.hpp"
#include "internal/config/validate_social.hpp"
#include "internal/config/validate_variables.hpp"
#include "internal/config/writer.hpp"
#include "internal/config/writer_comments.hpp"
#include "internal/platform/quote.hpp"
#include "internal/platform/rootfs.hpp"
#include "internal/platform/text.hpp"
#include "internal/swatch/registry.hpp"

namespace vestak::projecttree {

namespace {

// Text and line feed go out in one Write. A failed warning is ignored and does not stop the
// repair.
void writeLine(platform::Writer& w, std::string_view line) {
  std::string text(line);
  text += '\n';
  (void)w.Write(text);
}

}  // namespace

// Always merges in any mode, FirstFit only in ModeRecut, and any other alteration never.
bool shouldMerge(swatch::AlterationMode alteration, stage::ApplyMode mode) {
  if (alteration == swatch::AlterationMode::Always) return true;
  if (alteration == swatch::AlterationMode::FirstFit) return mode == stage::ApplyMode::ModeRecut;
  return false;
}

Error validateConfig(const config::Config& cfg) {
  using Check = Error (*)(const config::Config&);
  // The order decides which error is reported when several checks would fail, since the first one
  // ends the run.
  static const Check checks[] = {
      config::ValidatePages,          config::ValidateSocial,
      config::ValidateVariables,      config::ValidateImmutableReleases,
      config::ValidateSwatches,       config::ValidatePaths,
      config::ValidateDuplicatePaths, config::ValidateRepoSettings,
      config::ValidateActions,        config::ValidateCodeScanning,
      config::ValidateCodeQuality,    config::ValidateRuleset,
  };
  for (Check check : checks) {
    if (Error err = check(cfg)) return err;
  }
  return Error();
}

// The order matters: retired entries are removed and prerequisites settled first, so the
// validators see the repaired values. `changed` gathers the outcome of each step.
Result<bool> prepareAlterConfig(config::Config& cfg, stage::ApplyMode mode, platform::Writer& warnings) {
  bool changed = config::RemoveRetiredWorkflowEntries(cfg);
  if (std::optional<std::string> line = config::NormaliseSecurityPrerequisites(cfg)) {
    writeLine(warnings, *line);
    changed = true;
  }
  std::vector<std::string> secretLines = config::NormaliseSecretScanningPrerequisites(cfg);
  for (const std::string& line : secretLines) writeLine(warnings, line);
  if (!secretLines.empty()) changed = true;

  if (Error err = validateConfig(cfg)) return err;

  for (const config::SwatchEntry& entry : cfg.Swatches) {
    // Only the first entry with this path counts, because the loop ends after it whether or not it
    // led to a merge. An entry without a mode merges nothing.
    if (entry.Path != ".vestak.yml") continue;
    if (std::optional<swatch::AlterationMode> m = entry.mode(); m && shouldMerge(*m, mode)) {
      Result<bool> merged = config::MergeDefaults(cfg);
      if (!merged.ok()) return merged.error();
      // The merge can bring in values the first validation has not seen, so the checks run again.
      if (Error err = validateConfig(cfg)) return err;
      if (*merged) changed = true;
    }
    // Leaving here also means that the loop does not go on over `cfg.Swatches` after MergeDefaults
    // has been given `cfg` to change.
    break;
  }

  // Completeness is checked only after the merge, since defaults may supply what the user's file
  // leaves out.
  if (Error err = config::ValidateCompleteActions(cfg)) return err;
  if (Error err = config::ValidateCompleteRuleset(cfg)) return err;
  for (const std::string& line : config::RulesetMergeMethodWarnings(cfg)) writeLine(warnings, line);
  return changed;
}

}  // namespace vestak::projecttree

namespace vestak::projecttree {

namespace {

// Why the old file is kept although Git may hold it: "the rewrite of
// ".vestak.yml" [drops the retired swatch entry %q and] has no place for
// the comment %q" (or "for %d comments, the first %q"). There is at least
// one comment that found no place.
std::string refitBackupReason(const refittedConfig& refit) {
  // The retired swatch entries of the old file, which the rewrite leaves out.
  std::vector<std::string> retired;
  // The retired entries are looked up in the old text because prepareAlterConfig takes them out of
  // the configuration in memory. If the old text does not parse, the reason speaks of the comments
  // alone.
  if (Result<config::Config> before = config::parseAndValidate(refit.previous, "config"); before.ok()) {
    for (const config::SwatchEntry& entry : before->Swatches) {
      if (config::IsRetiredWorkflowPath(entry.Path)) retired.push_back(entry.Path);
    }
  }
  std::string out = "the rewrite of " + platform::Quote(config::kConfigFile);
  for (size_t i = 0; i < retired.size(); ++i) {
    // With retired entries "a" and "b" and one lost comment "# c", the parts join to: drops the
    // retired swatch entries "a" and "b" and has no place for the comment "# c".
    out += i == 0 ? (retired.size() == 1 ? " drops the retired swatch entry " : " drops the retired swatch entries ")
                  : " and ";
    out += platform::Quote(retired[i]);
  }
  if (!retired.empty()) out += " and";
  // front() needs at least one dropped comment, and applyRefittedConfig calls this only when there
  // is one.
  const std::string first = platform::Quote(platform::Trim(refit.dropped.front(), platform::kBlanks));
  if (refit.dropped.size() == 1) return out + " has no place for the comment " + first;
  return out + " has no place for " + std::to_string(refit.dropped.size()) + " comments, the first " + first;
}

}  // namespace

// Works out the rewrite without writing anything. The new text is rendered before the old file is
// read, so a rendering failure ends the plan before the project folder is opened.
Result<refittedConfig> planRefittedConfig(const std::string& projectDir, const config::Config& cfg) {
  Result<std::string> rendered = config::RenderConfig(cfg, config::TodayDate(), "Refitted");
  if (!rendered.ok()) return Error::Wrap("writing refitted config: rendering config template: ", rendered.error());
  refittedConfig out;
  Result<platform::RootFS> root = platform::RootFS::Open(projectDir);
  if (!root.ok()) {
    return Error::Wrap("opening project root " + platform::Quote(projectDir) + ": ", root.error());
  }
  Result<std::string> previous = root->ReadFileLimited(".vestak.yml", config::kMaxConfigSize);
  Error closed = root->Close();
  (void)closed;  // a read-only handle: nothing to lose on close
  if (!previous.ok()) {
    // A missing file is no error: the rendered text is used as it is, and `previous` and `dropped`
    // stay empty. Any other read failure stops the rewrite.
    if (!platform::IsNotExist(previous.error())) return Error::Wrap("reading config: ", previous.error());
    out.text = std::move(*rendered);
    return out;
  }
  config::commentedConfig kept = config::KeepUserComments(*previous, *rendered);
  out.text = std::move(kept.text);
  out.dropped = std::move(kept.dropped);
  // Moved last, because KeepUserComments above still reads the old text.
  out.previous = std::move(*previous);
  return out;
}

namespace {

// The rewrite in this mode; returns the reason of the file's row.
Result<std::string> applyRefittedConfig(const std::string& projectDir, const config::Config& cfg, stage::ApplyMode mode,
                                        userBackups& backups) {
  Result<refittedConfig> refit = planRefittedConfig(projectDir, cfg);
  if (!refit.ok()) return refit.error();
  std::string reason;
  // A backup is asked for only when comments found no place; otherwise the reason stays empty.
  if (!refit->dropped.empty()) {
    Result<platform::RootFS> root = platform::RootFS::Open(projectDir);
    if (!root.ok()) {
      return Error::Wrap("opening project root " + platform::Quote(projectDir) + ": ", root.error());
    }
    // The call is made in a preview too, with ShouldWrite(mode) telling keepBytes which case it
    // is.
    Error kept =
        backups.keepBytes(*root, ".vestak.yml", refit->previous, stage::ShouldWrite(mode), refitBackupReason(*refit));
    // The folder is closed before either error is returned, and a backup error takes precedence
    // over a closing one.
    Error closed = root->Close();
    if (kept) return kept;
    if (closed) return Error::Wrap("closing project root " + platform::Quote(projectDir) + ": ", closed);
    reason = std::string(kReasonCommentsKept);
  }
  if (stage::ShouldWrite(mode)) {
    config::WriteOptions writing;
    writing.removeLeftovers = true;
    if (Error err = config::WriteConfigText(projectDir, refit->text, writing)) {
      return Error::Wrap("writing refitted config: ", err);
    }
  }
  return reason;
}

}  // namespace

// The row has the category WouldUpdate whether the file was written or only previewed; a failure
// in the plan, the backup or the write gives an error and no row.
Result<stage::SwatchResult> refitConfig(const std::string& projectDir, const config::Config& cfg, stage::ApplyMode mode,
                                        userBackups& backups) {
  Result<std::string> reason = applyRefittedConfig(projectDir, cfg, mode, backups);
  if (!reason.ok()) return reason.error();
  return stage::SwatchResult{std::string(config::kConfigFile), stage::SwatchCategory::WouldUpdate,
                             stage::SwatchReason::Text(*reason)};
}

}  // namespace vestak::projecttree
