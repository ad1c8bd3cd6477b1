/*
 * Turns the rows of a run into report items, counts and guidance, and the same rows into plain
 * text. Every row kind has its own mapper to an item, and the mapper takes outcome and action word
 * together from one decision function, so the two cannot drift apart. The mode decides whether a
 * change reads as applied or as an alteration, whether voided writes are filtered out first, and
 * whether a closing sentence is added.
 */
#include "internal/alter/report_builder.hpp"

#include <algorithm>

#include "internal/alter/plain_text.hpp"
#include "internal/model/settings.hpp"
#include "internal/projecttree/swatch_stage.hpp"

namespace vestak::alter {

namespace {

std::string underscoresToBlanks(std::string text) {
  std::replace(text.begin(), text.end(), '_', ' ');
  return text;
}

std::pair<output::Outcome, std::string> repoOutcome(const stage::RepoSettingResult& r, stage::ApplyMode mode) {
  if (r.Category == stage::RepoSettingCategory::WouldSet) {
    if (stage::ShouldWrite(mode)) return {output::Outcome::Applied, "set"};
    // All three conditions must hold: "true" before, "true" declared and a note give "reapply",
    // while an empty before or an empty note gives plain "set".
    bool reapply = !r.Before.empty() && r.Before == r.Value && !r.Annotation.empty();
    return {output::Outcome::Alteration, reapply ? "reapply" : "set"};
  }
  if (r.Category == stage::RepoSettingCategory::WouldSkip) {
    // A skip enforced by the owner is a settled state, so it must not raise the attention count;
    // other skips do.
    if (r.Annotation == stage::kEnforcedByOwner) return {output::Outcome::Preserved, "preserve"};
    return {output::Outcome::NeedsAttention, "skip"};
  }
  if (r.Category == stage::RepoSettingCategory::WouldSkipScope) return {output::Outcome::NeedsAttention, "skip"};
  return {output::Outcome::AlreadyMatches, "match"};
}

// Reads nothing but the category, which is why label and variable rows can share it.
template <class Row>
std::pair<output::Outcome, std::string> labelOutcome(const Row& r, stage::ApplyMode mode) {
  const output::Outcome changed = stage::ShouldWrite(mode) ? output::Outcome::Applied : output::Outcome::Alteration;
  if (r.Category == stage::LabelCategory::WouldCreate) return {changed, "create"};
  if (r.Category == stage::LabelCategory::WouldUpdate) return {changed, "update"};
  if (r.Category == stage::LabelCategory::WouldSkipScope) return {output::Outcome::NeedsAttention, "skip"};
  return {output::Outcome::AlreadyMatches, "match"};
}

output::Item repoItem(const stage::RepoSettingResult& r, stage::ApplyMode mode) {
  output::Item item;
  std::tie(item.Domain, item.Category) = repoDomain(r.Section, r.Field);
  // A row without a field is named by its operation instead. For example, field "allow_auto_merge"
  // becomes "allow auto merge".
  item.Name = underscoresToBlanks(r.Field.empty() ? r.Operation.String() : r.Field);
  item.Before = r.Before;
  item.After = r.Value;
  item.Reason = r.Annotation;
  // The key keeps its underscores, unlike the name, as in "repository.allow_auto_merge". Without a
  // field there is no key to point to, so provenance stays empty.
  if (!r.Field.empty()) item.Provenance = stage::settingKeyPrefix(r.Section) + "." + r.Field;
  item.BeforeItems = r.BeforeItems;
  item.AfterItems = r.AfterItems;
  std::tie(item.Outcome, item.Action) = repoOutcome(r, mode);
  return item;
}

// The item of a label or variable row: named by its declared name (or the
// remote step of a row without one), `after` the declared value shown.
template <class Row>
output::Item namedItem(std::string_view domain, std::string_view provenance, const Row& r, const std::string& after,
                       stage::ApplyMode mode) {
  output::Item item;
  item.Domain = std::string(domain);
  item.Name = r.Name.empty() ? r.Operation.String() : r.Name;
  item.Before = r.Before;
  item.After = after;
  item.Reason = r.Annotation;
  if (!r.Name.empty()) item.Provenance = std::string(provenance) + "." + r.Name;
  std::tie(item.Outcome, item.Action) = labelOutcome(r, mode);
  return item;
}

output::Item labelItem(const settings::LabelResult& r, stage::ApplyMode mode) {
  return namedItem("Labels", "label", r, r.Value, mode);
}

// The row's After text wins when present; otherwise the declared value is shown.
output::Item variableItem(const settings::VariableResult& r, stage::ApplyMode mode) {
  return namedItem("Variables", "variable", r, r.After.empty() ? r.Value : r.After, mode);
}

output::Item fileItem(const stage::SwatchResult& r, stage::ApplyMode mode) {
  output::Item item;
  item.Domain = "Files";
  item.Name = r.Path;
  item.Provenance = r.Path;
  item.Reason = r.Reason.text();
  std::tie(item.Outcome, item.Action) = swatchReportDecision(r.Path, r.Category, r.Reason, mode);
  return item;
}

}  // namespace

// The checks run from skipped through conflict to the one special unchanged case, and then to the
// writes. Path matters only for that special case, and mode only for the writes.
std::pair<output::Outcome, std::string> swatchReportDecision(std::string_view path, stage::SwatchCategory category,
                                                             const stage::SwatchReason& reason, stage::ApplyMode mode) {
  if (category == stage::SwatchCategory::Skipped) {
    if (reason.is(stage::NamedReason::ModeNever) || reason.is(stage::NamedReason::NotConfigured)) {
      return {output::Outcome::Excluded, "exclude"};
    }
    return {output::Outcome::Preserved, "preserve"};
  }
  if (category == stage::SwatchCategory::Conflict) return {output::Outcome::NeedsAttention, "resolve"};
  // An unchanged file normally counts as a match. Both the path and the reason must fit before it
  // is reported as preserved.
  if (category == stage::SwatchCategory::NoChange && path == projecttree::kIgnoreRootPath &&
      reason.is(stage::NamedReason::ExistingRootPreserved)) {
    return {output::Outcome::Preserved, "preserve"};
  }
  if (category == stage::SwatchCategory::WouldCopy || category == stage::SwatchCategory::WouldOverwrite ||
      category == stage::SwatchCategory::WouldUpdate || category == stage::SwatchCategory::WouldRemove) {
    const output::Outcome outcome = stage::ShouldWrite(mode) ? output::Outcome::Applied : output::Outcome::Alteration;
    // Cuts the leading "would " off the category word, so "would copy" yields "copy". A category
    // added to this condition needs a word with the same prefix, or the action comes out garbled.
    return {outcome, std::string(stage::word(category).substr(std::string_view("would ").size()))};
  }
  // Also catches category values outside those tested above.
  return {output::Outcome::AlreadyMatches, "match"};
}

std::pair<std::string, output::Section> repoDomain(std::string_view section, std::string_view field) {
  std::optional<stage::SettingSection> known = stage::settingSection(section);
  // An unrecognized section name is filed under repository settings, not treated as an error.
  if (!known) return {"Repository", output::Section::Settings};
  switch (*known) {
    case stage::SettingSection::Pages:
      return {"Pages", output::Section::Publishing};
    case stage::SettingSection::Actions:
      return {"Actions", output::Section::Policy};
    case stage::SettingSection::Ruleset:
      return {"Ruleset", output::Section::BranchRules};
    case stage::SettingSection::CodeQuality:
      return {"Code analysis", output::Section::CodeQuality};
    case stage::SettingSection::CodeScanning:
      return {"Code analysis", output::Section::CodeScanning};
    case stage::SettingSection::General:
      // The general section alone depends on the field, because its fields belong to different
      // report sections.
      return {"Repository", model::ReportSection<model::RepositorySettings>(field)};
    // Naming the remaining values instead of writing a default lets the compiler warn when a new
    // enumerator has no case.
    case stage::SettingSection::ImmutableReleases:
    case stage::SettingSection::Wiki:
    case stage::SettingSection::kCount:
      break;
  }
  return {"Repository", output::Section::Settings};
}

stage::ExecuteResult buildReport(std::string_view command, std::string_view context,
                                 const std::vector<stage::RepoSettingResult>& repo,
                                 const std::vector<settings::LabelResult>& labels,
                                 const std::vector<settings::VariableResult>& variables,
                                 const std::vector<stage::SwatchResult>& files, stage::ApplyMode mode) {
  // Filtering happens once, ahead of both outputs, so the document and the plain text show the
  // same rows. Variable and file rows are passed through unfiltered.
  std::vector<stage::RepoSettingResult> repoRows = stage::ShouldWrite(mode) ? removeSkippedRepo(repo) : repo;
  std::vector<settings::LabelResult> labelRows = stage::ShouldWrite(mode) ? removeSkippedLabels(labels) : labels;

  stage::ExecuteResult result;
  output::Document& doc = result.Report;
  for (const stage::RepoSettingResult& r : repoRows) doc.Items.push_back(repoItem(r, mode));
  for (const settings::LabelResult& r : labelRows) doc.Items.push_back(labelItem(r, mode));
  for (const settings::VariableResult& r : variables) doc.Items.push_back(variableItem(r, mode));
  for (const stage::SwatchResult& r : files) doc.Items.push_back(fileItem(r, mode));
  doc.Command = std::string(command);
  doc.Context = std::string(context);
  // Must follow the last item pushed, since the counts cover the items present now and the closing
  // sentence is chosen from them.
  doc.Summary = output::Count(doc.Items);
  if (!stage::ShouldWrite(mode)) {
    output::Guidance closing;
    closing.Order = 1000;
    closing.Kind = output::GuidanceKind::Fallback;
    // Attention outranks alterations: one file to copy plus one conflict gives the sentence about
    // resolving, not the one about reviewing.
    if (doc.Summary.Attention >= 1) {
      closing.Text = "Resolve the items that need attention, then run `vestak baste` again.";
    } else if (doc.Summary.Alterations >= 1) {
      closing.Text = "Review the preview, then run `vestak alter`.";
    } else {
      closing.Text = "No changes needed.";
    }
    doc.Guidance.push_back(std::move(closing));
  }
  result.PlainText = FormatOutput(repoRows, labelRows, variables, files, mode);
  return result;
}

}  // namespace vestak::alter
