/*
 * Turns the results of a run into aligned plain text, one line per printable row. FormatOutput
 * drives it: in the writing modes it first drops the repository and label writes that were refused
 * in the same run, then each group is sorted and turned into label and text pairs, and last all
 * pairs are escaped, measured and padded together. The groups keep a fixed order (repository,
 * labels, variables, files), and sorting happens only inside a group. No state is kept between
 * calls, and the caller's rows stay untouched because filtering and sorting work on copies.
 */
#include "internal/alter/plain_text.hpp"

#include "internal/platform/utf8.hpp"
#include "internal/settings/actions_fields.hpp"
#include "internal/settings/setting_rows.hpp"
#include "internal/termtext/escape.hpp"

namespace vestak::alter {

namespace {

std::string opText(const gh::Operation& op) { return op.String(); }

// Writes come first, then settled fields, then skips. The two skip categories share rank 2, so
// they mix by sort key. Any other category ranks last, and repoLines prints nothing for it.
int repoOrder(const stage::RepoSettingResult& r) {
  if (r.Category == stage::RepoSettingCategory::WouldSet) return 0;
  if (r.Category == stage::RepoSettingCategory::NoChange) return 1;
  if (r.Category == stage::RepoSettingCategory::WouldSkip || r.Category == stage::RepoSettingCategory::WouldSkipScope)
    return 2;
  return 3;
}

std::string repoSortKey(const stage::RepoSettingResult& r) {
  // The empty key puts ruleset rows ahead of the other rows of their rank; among themselves they
  // keep input order, since the sort is stable.
  if (stage::settingSection(r.Section) == stage::SettingSection::Ruleset) return "";
  if (!r.Field.empty()) return r.Field;
  // A row without a field stands for a whole operation, so it sorts by the operation's words.
  return opText(r.Operation);
}

// A template because label and variable rows are separate types that share LabelCategory. Rank 4
// takes categories that the line builders do not print.
template <class Row>
int labelOrder(const Row& r) {
  if (r.Category == stage::LabelCategory::WouldCreate) return 0;
  if (r.Category == stage::LabelCategory::WouldUpdate) return 1;
  if (r.Category == stage::LabelCategory::NoChange) return 2;
  if (r.Category == stage::LabelCategory::WouldSkipScope) return 3;
  return 4;
}

// A refused label row can lack a name and carry only its operation, whose words then serve as the
// key.
std::string labelSortKey(const settings::LabelResult& r) { return r.Name.empty() ? opText(r.Operation) : r.Name; }

// Conflicts lead so that they are seen first. Unlike the other groups, the last rank here still
// matters, because swatchLines prints a row of any category.
int swatchOrder(const stage::SwatchResult& r) {
  if (r.Category == stage::SwatchCategory::Conflict) return 0;
  if (r.Category == stage::SwatchCategory::WouldUpdate) return 1;
  if (r.Category == stage::SwatchCategory::WouldRemove) return 2;
  if (r.Category == stage::SwatchCategory::WouldCopy) return 3;
  if (r.Category == stage::SwatchCategory::WouldOverwrite) return 4;
  if (r.Category == stage::SwatchCategory::NoChange) return 5;
  // Skipped files split by reason: those skipped as first-fit with the file present come before
  // those skipped for other reasons, whatever their paths.
  if (r.Category == stage::SwatchCategory::Skipped) return r.Reason.is(stage::NamedReason::FirstFitExists) ? 6 : 7;
  return 8;
}

// Whether a skipped field is shown under its section: the Actions
// policy fields, the ruleset's and the Pages fields.
bool qualifiedSkip(const stage::RepoSettingResult& r) {
  // The section may map to nothing; an empty optional equals none of the sections compared below,
  // so such a row is shown unqualified.
  std::optional<stage::SettingSection> section = stage::settingSection(r.Section);
  if (section == stage::SettingSection::Actions) return settings::isActionsPolicyField(r.Field);
  return section == stage::SettingSection::Ruleset || section == stage::SettingSection::Pages;
}

std::string prefixOf(const stage::RepoSettingResult& r) { return stage::settingKeyPrefix(r.Section); }

}  // namespace

// The skip key for removeSkipped. A refusal without an operation gives no key, as it cannot tell
// which write it voids.
std::optional<int> repoSkippedKind(const stage::RepoSettingResult& row) {
  if (row.Category != stage::RepoSettingCategory::WouldSkipScope || row.Operation.kind == gh::OperationKind::kNone)
    return std::nullopt;
  return static_cast<int>(row.Operation.kind);
}

// The action key matching repoSkippedKind: the kind of operation that would write this field.
// Fields written by one kind share a key, so a single refusal of that kind voids all of their
// WouldSet rows.
std::optional<int> repoActionKind(const stage::RepoSettingResult& row) {
  if (row.Category != stage::RepoSettingCategory::WouldSet) return std::nullopt;
  return static_cast<int>(settings::writeOperationOf(row));
}

std::optional<std::string> labelSkippedName(const settings::LabelResult& row) {
  if (row.Category != stage::LabelCategory::WouldSkipScope) return std::nullopt;
  // The label comes from the operation, since the row's own Name may be empty on a refusal. It
  // must equal the Name returned by labelActionName for the write to be dropped.
  return row.Operation.label;
}

std::optional<std::string> labelActionName(const settings::LabelResult& row) {
  if (row.Category != stage::LabelCategory::WouldCreate && row.Category != stage::LabelCategory::WouldUpdate)
    return std::nullopt;
  return row.Name;
}

std::vector<stage::RepoSettingResult> removeSkippedRepo(const std::vector<stage::RepoSettingResult>& rows) {
  return removeSkipped<stage::RepoSettingResult, int>(rows, repoSkippedKind, repoActionKind);
}

std::vector<settings::LabelResult> removeSkippedLabels(const std::vector<settings::LabelResult>& rows) {
  return removeSkipped<settings::LabelResult, std::string>(rows, labelSkippedName, labelActionName);
}

// Only the four categories that stand for a write change their word. Conflict, no change and
// skipped read the same in every mode, through the fallback below the switch.
std::string outputCategory(stage::SwatchCategory category, stage::ApplyMode mode) {
  if (stage::ShouldWrite(mode)) {
    switch (category) {
      case stage::SwatchCategory::WouldCopy:
        return "copied";
      case stage::SwatchCategory::WouldRemove:
        return "removed";
      case stage::SwatchCategory::WouldUpdate:
        return "updated";
      case stage::SwatchCategory::WouldOverwrite:
        return "overwritten";
      default:
        break;
    }
  }
  return std::string(stage::word(category));
}

std::string outputCategory(stage::RepoSettingCategory category, stage::ApplyMode mode) {
  // Both skip categories keep their "would skip" wording even when applying.
  if (stage::ShouldWrite(mode) && category == stage::RepoSettingCategory::WouldSet) return "set";
  return std::string(stage::word(category));
}

std::string outputCategory(stage::LabelCategory category, stage::ApplyMode mode) {
  if (stage::ShouldWrite(mode)) {
    if (category == stage::LabelCategory::WouldCreate) return "created";
    if (category == stage::LabelCategory::WouldUpdate) return "updated";
  }
  return std::string(stage::word(category));
}

std::string annotatedLabel(std::string word, std::string_view annotation, bool showAnnotation) {
  if (annotation.empty() || !showAnnotation) return word + ":";
  // A word that already ends in a parenthesis takes the annotation inside it: "would skip
  // (insufficient scope)" with "x" becomes "would skip (insufficient scope: x):". A plain "would
  // skip" becomes "would skip (x):".
  if (!word.empty() && word.back() == ')') {
    word.pop_back();
    return word + ": " + std::string(annotation) + "):";
  }
  return word + " (" + std::string(annotation) + "):";
}

// Builds the repository lines in rank order. A category without a branch here yields no line, so
// the result can be shorter than the input.
std::vector<outputLine> repoLines(const std::vector<stage::RepoSettingResult>& rows, stage::ApplyMode mode) {
  std::vector<outputLine> lines;
  for (const stage::RepoSettingResult& r : sortResults<stage::RepoSettingResult>(rows, repoOrder, repoSortKey)) {
    std::string prefix = prefixOf(r);
    if (r.Category == stage::RepoSettingCategory::NoChange) {
      lines.push_back(
          {resultLabel(r.Category, r.Annotation, false, mode), prefix + "." + r.Field + " (already " + r.Value + ")"});
    } else if (r.Category == stage::RepoSettingCategory::WouldSet) {
      std::string text = prefix + "." + r.Field + " = " + r.Value;
      // For a write the annotation follows the value in the text column; for skips it goes into
      // the label instead.
      if (!r.Annotation.empty()) text += " (" + r.Annotation + ")";
      lines.push_back({resultLabel(r.Category, r.Annotation, false, mode), text});
    } else if (r.Category == stage::RepoSettingCategory::WouldSkip) {
      lines.push_back({resultLabel(r.Category, r.Annotation, true, mode), prefix + "." + r.Field});
    } else if (r.Category == stage::RepoSettingCategory::WouldSkipScope) {
      std::string text;
      // Three forms, from least to most known: the operation's words when no field is named,
      // section and field where qualifiedSkip asks for it, otherwise the bare field.
      if (r.Field.empty()) {
        text = opText(r.Operation);
      } else if (qualifiedSkip(r)) {
        text = r.Section + "." + r.Field;
      } else {
        text = r.Field;
      }
      lines.push_back({resultLabel(r.Category, r.Annotation, true, mode), text});
    }
  }
  return lines;
}

std::vector<outputLine> labelLines(const std::vector<settings::LabelResult>& rows, stage::ApplyMode mode) {
  std::vector<outputLine> lines;
  for (const settings::LabelResult& r :
       sortResults<settings::LabelResult>(rows, labelOrder<settings::LabelResult>, labelSortKey)) {
    if (r.Category == stage::LabelCategory::NoChange) {
      lines.push_back(
          {resultLabel(r.Category, r.Annotation, false, mode), "label." + r.Name + " (already " + r.Value + ")"});
    } else if (r.Category == stage::LabelCategory::WouldCreate || r.Category == stage::LabelCategory::WouldUpdate) {
      lines.push_back({resultLabel(r.Category, r.Annotation, false, mode), "label." + r.Name + " = " + r.Value});
    } else if (r.Category == stage::LabelCategory::WouldSkipScope) {
      // A refusal shows the operation's words, such as create label "bug", rather than a name.
      lines.push_back({resultLabel(r.Category, r.Annotation, true, mode), opText(r.Operation)});
    }
  }
  return lines;
}

std::vector<outputLine> variableLines(const std::vector<settings::VariableResult>& rows, stage::ApplyMode mode) {
  std::vector<outputLine> lines;
  auto key = [](const settings::VariableResult& r) { return r.Name; };
  for (const settings::VariableResult& r :
       sortResults<settings::VariableResult>(rows, labelOrder<settings::VariableResult>, key)) {
    if (r.Category == stage::LabelCategory::NoChange) {
      lines.push_back(
          {resultLabel(r.Category, r.Annotation, false, mode), "variable." + r.Name + " (already " + r.Value + ")"});
    } else if (r.Category == stage::LabelCategory::WouldCreate || r.Category == stage::LabelCategory::WouldUpdate) {
      lines.push_back({resultLabel(r.Category, r.Annotation, false, mode), "variable." + r.Name + " = " + r.Value});
    } else if (r.Category == stage::LabelCategory::WouldSkipScope) {
      // Unlike labels, a refused variable is shown by name when it has one; the operation's words
      // are the fallback.
      lines.push_back({resultLabel(r.Category, r.Annotation, true, mode),
                       r.Name.empty() ? opText(r.Operation) : "variable." + r.Name});
    }
  }
  return lines;
}

std::vector<outputLine> swatchLines(const std::vector<stage::SwatchResult>& rows, stage::ApplyMode mode) {
  std::vector<outputLine> lines;
  auto key = [](const stage::SwatchResult& r) { return r.Path; };
  for (const stage::SwatchResult& r : sortResults<stage::SwatchResult>(rows, swatchOrder, key)) {
    std::string text = r.Path;
    if (!r.Reason.empty()) text += " (" + r.Reason.text() + ")";
    // The label takes no annotation; a file's reason is appended to the path in the text column.
    lines.push_back({resultLabel(r.Category, "", false, mode), text});
  }
  return lines;
}

std::string FormatOutput(const std::vector<stage::RepoSettingResult>& repo,
                         const std::vector<settings::LabelResult>& labels,
                         const std::vector<settings::VariableResult>& variables,
                         const std::vector<stage::SwatchResult>& files, stage::ApplyMode mode) {
  if (repo.empty() && labels.empty() && variables.empty() && files.empty()) return "";
  // In preview both the intended write and its refusal stay visible. When writing, a refused write
  // must not be listed as "set" or "created", so it goes and only the refusal remains.
  std::vector<stage::RepoSettingResult> repoRows = stage::ShouldWrite(mode) ? removeSkippedRepo(repo) : repo;
  std::vector<settings::LabelResult> labelRows = stage::ShouldWrite(mode) ? removeSkippedLabels(labels) : labels;

  std::vector<outputLine> lines = repoLines(repoRows, mode);
  for (auto& l : labelLines(labelRows, mode)) lines.push_back(std::move(l));
  for (auto& l : variableLines(variables, mode)) lines.push_back(std::move(l));
  for (auto& l : swatchLines(files, mode)) lines.push_back(std::move(l));

  // The least width of the label column: "would copy:" has 11 characters, gets 26 spaces, and its
  // text starts at offset 37.
  size_t width = 37;
  for (outputLine& line : lines) {
    // Escape before measuring, since an escape sequence is longer than the character it replaces.
    // It also keeps a line break inside a value from splitting the row.
    line.label = termtext::EscapeControlText(line.label);
    line.text = termtext::EscapeControlText(line.text);
    // The extra one keeps a space after the longest label: 40 bytes give a width of 41.
    width = std::max(width, line.label.size() + 1);
  }
  std::string out;
  for (const outputLine& line : lines) {
    out += line.label;
    size_t runes = platform::RuneCount(line.label);
    // Guards the unsigned subtraction, which would wrap to a huge count if a label had more
    // characters than the width.
    if (runes < width) out.append(width - runes, ' ');
    out += line.text;
    out += '\n';
  }
  return out;
}

}  // namespace vestak::alter
