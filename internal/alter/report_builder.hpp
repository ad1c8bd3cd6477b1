#pragma once
// The report of an alteration run: the rows the stages gathered turned
// into the report document and its plain text.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "internal/output/document.hpp"
#include "internal/output/section.hpp"
#include "internal/settings/labels_stage.hpp"
#include "internal/stage/results.hpp"
#include "internal/stage/run_mode.hpp"
#include "internal/stage/run_report.hpp"

namespace vestak::alter {

/// Builds the document (items in row order, summary, and in a preview the
/// closing sentence) and the plain text. In the apply modes, writes voided
/// by a scope refusal of the same run are left out.
stage::ExecuteResult buildReport(std::string_view command, std::string_view context,
                                 const std::vector<stage::RepoSettingResult>& repo,
                                 const std::vector<settings::LabelResult>& labels,
                                 const std::vector<settings::VariableResult>& variables,
                                 const std::vector<stage::SwatchResult>& files, stage::ApplyMode mode);

/// The outcome and action word of a file row.
std::pair<output::Outcome, std::string> swatchReportDecision(std::string_view path, stage::SwatchCategory category,
                                                             const stage::SwatchReason& reason, stage::ApplyMode mode);

/// The report domain and section of a settings row.
std::pair<std::string, output::Section> repoDomain(std::string_view section, std::string_view field);

}  // namespace vestak::alter
