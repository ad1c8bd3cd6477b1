// Merging the built-in defaults into a configuration: only absent keys are
// filled, section by section and field by field; whatever the user
// declared, false, 0, empty text and empty lists included, stays.

#include <set>
#include <string>
#include <type_traits>

#include "internal/config/defaults.hpp"
#include "internal/model/field_table.hpp"

namespace vestak::config {

namespace {


// Tells fillNilFields at compile time whether a field is a std::optional, and so can be absent,
// and which type it wraps; other field types are never touched.
template <class T>
struct OptionalValue : std::false_type {};
template <class T>
struct OptionalValue<std::optional<T>> : std::true_type {
  using Inner = T;
};

// Fills every optional field of `dst` that is absent while the default's
// is present, recursing into nested records that both hold; lists and
// other values already present are kept whole.
template <model::SettingsRecord R>
bool fillNilFields(R& dst, const R& def) {
  // The callback collects into this flag by reference; a return inside it ends only the current
  // field, not the walk.
  bool changed = false;
  model::ForEachFieldDef<R>([&](const auto& fd) {
    using T = typename std::decay_t<decltype(fd)>::Type;
    if (fd.Key.empty()) return;
    if constexpr (OptionalValue<T>::value) {
      const T& from = def.*(fd.Member);
      T& to = dst.*(fd.Member);
      if (!from) return;
      // A copied value brings its nested fields along, so there is nothing left to recurse into.
      if (!to) {
        to = from;
        changed = true;
        return;
      }
      using Inner = typename OptionalValue<T>::Inner;
      // Both sides hold a value here. Only a nested record is entered; a list of one element stays
      // at that one element.
      if constexpr (model::SettingsRecord<Inner>) {
        if (fillNilFields(*to, *from)) changed = true;
      }
    }
  });
  return changed;
}

// The top level of one settings record: every field the default sets and
// the destination leaves absent is copied, unless the skip test says no.
template <model::SettingsRecord R, class Skip>
bool mergeSettingsFrom(std::optional<R>& dst, const std::optional<R>& def, Skip skip) {
  if (!def) return false;
  // The section must exist before the loop, since the skip test and the row accessors take a
  // record, not an optional.
  if (!dst) dst.emplace();
  bool changed = false;
  for (const auto& row : model::settingFields<R>(&*def)) {
    // The skip test sees the destination as filled so far, so a value copied by an earlier row can
    // decide about a later one.
    if (skip(row.YAMLKey, *dst)) continue;
    if (!row.Set) continue;
    if (row.IsSetIn(*dst)) continue;
    row.CopyTo(*def, *dst);
    changed = true;
  }
  return changed;
}

template <class R>
bool noSkip(std::string_view, const R&) {
  return false;
}

bool skipRepoField(std::string_view key, const model::RepositorySettings&) {
  return key == "description" || key == "homepage" || key == "topics";
}

bool selectedOnlyActionsKey(std::string_view key) {
  return key == "github_owned_allowed" || key == "verified_allowed" || key == "patterns_allowed";
}

// The three keys are held back unless the destination's own mode is "selected": with "all", an
// absent patterns_allowed stays absent.
bool skipActionsField(std::string_view key, const model::ActionsSettings& dst) {
  return selectedOnlyActionsKey(key) && dst.AllowedActions != "selected";
}

bool skipPagesField(std::string_view key, const model::PagesSettings&) { return key == "enabled" || key == "links"; }

const std::vector<std::string>& selectedModePatterns() {
  static const std::vector<std::string> patterns = {
      "raven-actions/actionlint@*",     "golang/govulncheck-action@*", "golangci/golangci-lint-action@*",
      "nick-fields/retry@*",            "robherley/go-test-action@*",  "softprops/action-gh-release@*"};
  return patterns;
}

// Works on a copy of the default section, whose three selected-only values are replaced when the
// user chose "selected". They still pass through mergeSettingsFrom, so a declared verified_allowed
// of false stays false.
bool mergeActionsFrom(Config& cfg, const Config& defaults) {
  if (!defaults.Actions) return false;
  std::optional<model::ActionsSettings> def = defaults.Actions;
  if (cfg.Actions && cfg.Actions->AllowedActions == "selected") {
    def->GitHubOwnedAllowed = true;
    def->VerifiedAllowed = true;
    def->PatternsAllowed = selectedModePatterns();
  }
  return mergeSettingsFrom(cfg.Actions, def, skipActionsField);
}

// Completes a social section only where the user has one. Enabled is cleared in the copied
// defaults, so that an undeclared Enabled stays absent.
bool mergeSocialFrom(Config& cfg, const Config& defaults) {
  if (!cfg.Social || !defaults.Social) return false;
  model::SocialSettings def = *defaults.Social;
  def.Enabled.reset();
  return fillNilFields(*cfg.Social, def);
}

bool mergeRulesetFrom(Config& cfg, const Config& defaults) {
  if (!defaults.Ruleset) return false;
  if (!cfg.Ruleset) cfg.Ruleset.emplace();
  return fillNilFields(*cfg.Ruleset, *defaults.Ruleset);
}

// All or nothing: a single label of the user's own keeps out the whole default list.
bool mergeLabelsFrom(Config& cfg, const Config& defaults) {
  if (!cfg.Labels.empty() || defaults.Labels.empty()) return false;
  cfg.Labels = defaults.Labels;
  return true;
}

}  // namespace

// Appends the active default swatches whose paths are not listed yet and returns just those, so an
// empty result means no change.
std::vector<SwatchEntry> MergeDefaultSwatches(Config& cfg) {
  std::set<std::string> listed;
  for (const auto& e : cfg.Swatches) listed.insert(e.Path);
  std::vector<SwatchEntry> appended;
  for (const auto& row : ActiveDefaultSwatches(&cfg)) {
    // The configuration's own entry is never added here; PrepareForRun reads it to decide whether
    // to merge at all.
    if (row.Path == ".vestak.yml" || listed.count(row.Path)) continue;
    SwatchEntry entry{row.Path, std::string(swatch::word(row.DefaultAlteration))};
    cfg.Swatches.push_back(entry);
    appended.push_back(std::move(entry));
    // Also keeps a path that occurs twice among the defaults from being added twice. It uses
    // row.Path because entry has been moved from.
    listed.insert(row.Path);
  }
  return appended;
}

Result<bool> MergeDefaults(Config& cfg) {
  // Runs first, so the default swatches are chosen from the configuration before its sections are
  // filled.
  bool changed = !MergeDefaultSwatches(cfg).empty();
  auto loaded = DefaultConfig("_");
  if (!loaded.ok()) return Error::Wrap("loading default config: ", loaded.error());
  const Config& defaults = *loaded;

  // The |= operator evaluates its right side even when changed is already true; a short-circuiting
  // || would leave out later merges.
  changed |= mergeSettingsFrom(cfg.Repository, defaults.Repository, skipRepoField);
  changed |= mergeActionsFrom(cfg, defaults);
  // mergeSettingsFrom leaves a field that is already present untouched, nested records included,
  // so a partly declared approval record is completed here.
  if (cfg.Actions && defaults.Actions && cfg.Actions->ForkPRContributorApproval &&
      defaults.Actions->ForkPRContributorApproval) {
    changed |= fillNilFields(*cfg.Actions->ForkPRContributorApproval, *defaults.Actions->ForkPRContributorApproval);
  }
  changed |= mergeSettingsFrom(cfg.CodeScanning, defaults.CodeScanning, noSkip<model::CodeScanningSettings>);
  changed |= mergeSettingsFrom(cfg.CodeQuality, defaults.CodeQuality, noSkip<model::CodeQualitySettings>);
  // Without this guard mergeSettingsFrom would create a pages section the user never declared.
  if (cfg.Pages) changed |= mergeSettingsFrom(cfg.Pages, defaults.Pages, skipPagesField);
  changed |= mergeSocialFrom(cfg, defaults);
  changed |= mergeRulesetFrom(cfg, defaults);
  changed |= mergeLabelsFrom(cfg, defaults);
  return changed;
}

}  // namespace vestak::config
