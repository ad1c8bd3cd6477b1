#include "internal/alter/plain_text.hpp"

#include "internal/settings/actions_fields.hpp"
#include "internal/platform/utf8.hpp"
#include "internal/termtext/escape.hpp"

namespace vestak::alter {

namespace {

using gh::OperationKind;

std::string opText(const gh::Operation& op) { return op.String(); }

int repoOrder(const RepoSettingResult& r) {
  if (r.Category == kWouldSet) return 0;
  if (r.Category == kNoChange) return 1;
  if (r.Category == kWouldSkip || r.Category == kWouldSkipScope) return 2;
  return 3;
}

std::string repoSortKey(const RepoSettingResult& r) {
  if (r.Section == "ruleset") return "";
  if (!r.Field.empty()) return r.Field;
  return opText(r.Operation);
}

template <class Row>
int labelOrder(const Row& r) {
  if (r.Category == settings::kWouldCreate) return 0;
  if (r.Category == kWouldUpdate) return 1;
  if (r.Category == kNoChange) return 2;
  if (r.Category == kWouldSkipScope) return 3;
  return 4;
}

std::string labelSortKey(const settings::LabelResult& r) { return r.Name.empty() ? opText(r.Operation) : r.Name; }

int swatchOrder(const SwatchResult& r) {
  if (r.Category == kConflict) return 0;
  if (r.Category == kWouldUpdate) return 1;
  if (r.Category == kWouldRemove) return 2;
  if (r.Category == kWouldCopy) return 3;
  if (r.Category == kWouldOverwrite) return 4;
  if (r.Category == kNoChange) return 5;
  if (r.Category == kSkipped) return r.Reason == kReasonFirstFitExists ? 6 : 7;
  return 8;
}

std::string prefixOf(const RepoSettingResult& r) { return r.Section.empty() ? "repository" : r.Section; }

}  // namespace

std::optional<int> repoSkippedKind(const RepoSettingResult& row) {
  if (row.Category != kWouldSkipScope || row.Operation.kind == OperationKind::kNone) return std::nullopt;
  return static_cast<int>(row.Operation.kind);
}

std::optional<int> repoActionKind(const RepoSettingResult& row) {
  if (row.Category != kWouldSet) return std::nullopt;
  OperationKind kind = OperationKind::kPatchRepoSettings;
  std::optional<settings::actionsFieldGroup> group;
  if (row.Section == "actions") group = settings::actionsFieldGroupFor(row.Field);
  if (group) {
    kind = settings::writeOperation(*group);
  } else if (row.Section == "ruleset") {
    kind = OperationKind::kSetRuleset;
  } else if (row.Section == "code_quality") {
    kind = OperationKind::kSetCodeQualitySetup;
  } else if (row.Section == "code_scanning") {
    kind = OperationKind::kSetCodeScanningSetup;
  } else if (row.Field == "topics") {
    kind = OperationKind::kSetTopics;
  } else if (row.Field == "default_workflow_permissions" || row.Field == "can_approve_pull_request_reviews") {
    kind = OperationKind::kSetWorkflowPermissions;
  } else if (row.Field == "vulnerability_alerts_enabled") {
    kind = OperationKind::kSetVulnerabilityAlerts;
  } else if (row.Field == "automated_security_fixes_enabled") {
    kind = OperationKind::kSetAutomatedSecurityFixes;
  } else if (row.Field == "private_vulnerability_reporting_enabled") {
    kind = OperationKind::kSetPrivateVulnerabilityReporting;
  }
  return static_cast<int>(kind);
}

std::optional<std::string> labelSkippedName(const settings::LabelResult& row) {
  if (row.Category != kWouldSkipScope) return std::nullopt;
  return row.Operation.label;
}

std::optional<std::string> labelActionName(const settings::LabelResult& row) {
  if (row.Category != settings::kWouldCreate && row.Category != kWouldUpdate) return std::nullopt;
  return row.Name;
}

std::vector<RepoSettingResult> removeSkippedRepo(const std::vector<RepoSettingResult>& rows) {
  return removeSkipped<RepoSettingResult, int>(rows, repoSkippedKind, repoActionKind);
}

std::vector<settings::LabelResult> removeSkippedLabels(const std::vector<settings::LabelResult>& rows) {
  return removeSkipped<settings::LabelResult, std::string>(rows, labelSkippedName, labelActionName);
}

std::string outputCategory(std::string_view category, ApplyMode mode) {
  if (!ShouldWrite(mode)) return std::string(category);
  if (category == kWouldSet) return "set";
  if (category == kWouldCopy) return "copied";
  if (category == settings::kWouldCreate) return "created";
  if (category == kWouldRemove) return "removed";
  if (category == kWouldUpdate) return "updated";
  if (category == kWouldOverwrite) return "overwritten";
  return std::string(category);
}

std::string resultLabel(std::string_view category, std::string_view annotation, bool showAnnotation,
                        ApplyMode mode) {
  std::string word = outputCategory(category, mode);
  if (annotation.empty() || !showAnnotation) return word + ":";
  if (!word.empty() && word.back() == ')') {
    word.pop_back();
    return word + ": " + std::string(annotation) + "):";
  }
  return word + " (" + std::string(annotation) + "):";
}

std::vector<outputLine> repoLines(const std::vector<RepoSettingResult>& rows, ApplyMode mode) {
  std::vector<outputLine> lines;
  for (const RepoSettingResult& r : sortResults<RepoSettingResult>(rows, repoOrder, repoSortKey)) {
    std::string prefix = prefixOf(r);
    if (r.Category == kNoChange) {
      lines.push_back({resultLabel(r.Category, r.Annotation, false, mode),
                       prefix + "." + r.Field + " (already " + r.Value + ")"});
    } else if (r.Category == kWouldSet) {
      std::string text = prefix + "." + r.Field + " = " + r.Value;
      if (!r.Annotation.empty()) text += " (" + r.Annotation + ")";
      lines.push_back({resultLabel(r.Category, r.Annotation, false, mode), text});
    } else if (r.Category == kWouldSkip) {
      lines.push_back({resultLabel(r.Category, r.Annotation, true, mode), prefix + "." + r.Field});
    } else if (r.Category == kWouldSkipScope) {
      std::string text;
      if (r.Field.empty()) {
        text = opText(r.Operation);
      } else if (r.Section == "actions" && settings::isActionsPolicyField(r.Field)) {
        text = "actions." + r.Field;
      } else if (r.Section == "ruleset" || r.Section == "pages") {
        text = r.Section + "." + r.Field;
      } else {
        text = r.Field;
      }
      lines.push_back({resultLabel(r.Category, r.Annotation, true, mode), text});
    }
  }
  return lines;
}

std::vector<outputLine> labelLines(const std::vector<settings::LabelResult>& rows, ApplyMode mode) {
  std::vector<outputLine> lines;
  for (const settings::LabelResult& r :
       sortResults<settings::LabelResult>(rows, labelOrder<settings::LabelResult>, labelSortKey)) {
    if (r.Category == kNoChange) {
      lines.push_back({resultLabel(r.Category, r.Annotation, false, mode),
                       "label." + r.Name + " (already " + r.Value + ")"});
    } else if (r.Category == settings::kWouldCreate || r.Category == kWouldUpdate) {
      lines.push_back({resultLabel(r.Category, r.Annotation, false, mode), "label." + r.Name + " = " + r.Value});
    } else if (r.Category == kWouldSkipScope) {
      lines.push_back({resultLabel(r.Category, r.Annotation, true, mode), opText(r.Operation)});
    }
  }
  return lines;
}

std::vector<outputLine> variableLines(const std::vector<settings::VariableResult>& rows, ApplyMode mode) {
  std::vector<outputLine> lines;
  auto key = [](const settings::VariableResult& r) { return r.Name; };
  for (const settings::VariableResult& r :
       sortResults<settings::VariableResult>(rows, labelOrder<settings::VariableResult>, key)) {
    if (r.Category == kNoChange) {
      lines.push_back({resultLabel(r.Category, r.Annotation, false, mode),
                       "variable." + r.Name + " (already " + r.Value + ")"});
    } else if (r.Category == settings::kWouldCreate || r.Category == kWouldUpdate) {
      lines.push_back(
          {resultLabel(r.Category, r.Annotation, false, mode), "variable." + r.Name + " = " + r.Value});
    } else if (r.Category == kWouldSkipScope) {
      lines.push_back({resultLabel(r.Category, r.Annotation, true, mode),
                       r.Name.empty() ? opText(r.Operation) : "variable." + r.Name});
    }
  }
  return lines;
}

std::vector<outputLine> swatchLines(const std::vector<SwatchResult>& rows, ApplyMode mode) {
  std::vector<outputLine> lines;
  auto key = [](const SwatchResult& r) { return r.Path; };
  for (const SwatchResult& r : sortResults<SwatchResult>(rows, swatchOrder, key)) {
    std::string text = r.Path;
    if (!r.Reason.empty()) text += " (" + r.Reason + ")";
    lines.push_back({resultLabel(r.Category, "", false, mode), text});
  }
  return lines;
}

std::string FormatOutput(const std::vector<RepoSettingResult>& repo, const std::vector<settings::LabelResult>& labels,
                         const std::vector<settings::VariableResult>& variables, const std::vector<SwatchResult>& files,
                         ApplyMode mode) {
  if (repo.empty() && labels.empty() && variables.empty() && files.empty()) return "";
  std::vector<RepoSettingResult> repoRows = ShouldWrite(mode) ? removeSkippedRepo(repo) : repo;
  std::vector<settings::LabelResult> labelRows = ShouldWrite(mode) ? removeSkippedLabels(labels) : labels;

  std::vector<outputLine> lines = repoLines(repoRows, mode);
  for (auto& l : labelLines(labelRows, mode)) lines.push_back(std::move(l));
  for (auto& l : variableLines(variables, mode)) lines.push_back(std::move(l));
  for (auto& l : swatchLines(files, mode)) lines.push_back(std::move(l));

  size_t width = 37;
  for (outputLine& line : lines) {
    line.label = termtext::EscapeControlText(line.label);
    line.text = termtext::EscapeControlText(line.text);
    width = std::max(width, line.label.size() + 1);
  }
  std::string out;
  for (const outputLine& line : lines) {
    out += line.label;
    size_t runes = platform::RuneCount(line.label);
    if (runes < width) out.append(width - runes, ' ');
    out += line.text;
    out += '\n';
  }
  return out;
}

}  // namespace vestak::alter
