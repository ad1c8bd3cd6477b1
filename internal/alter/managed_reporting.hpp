#pragma once
// What the managed rows add to a built report: guidance, notes, warnings.

#include <string>
#include <vector>

#include "internal/config/config.hpp"
#include "internal/stage/results.hpp"
#include "internal/stage/run_report.hpp"

namespace vestak::alter {

/// Adds the managed guidance, notes and warnings for the rows.
void appendManagedReporting(stage::ExecuteResult& result, const config::Config* cfg,
                            const std::vector<stage::SwatchResult>& rows, const std::string& projectRoot = "");

/// Appends "warning: <message>\n" to the plain text and a warning notice.
void appendManagedNotice(stage::ExecuteResult& result, const std::string& message);

/// Adds each non-empty text as an ordinary step unless the report already
/// holds exactly that text.
void appendManagedGuidance(stage::ExecuteResult& result, const std::vector<std::string>& texts);

}  // namespace vestak::alter
