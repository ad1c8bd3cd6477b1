#pragma once
// Actions variables of a repository: every live variable, read page by page
// and checked against the total GitHub reports, and the declared ones
// written by name without regard to letter case. Nothing live is deleted.

#include <string>
#include <vector>

#include "internal/gh/client.hpp"
#include "internal/gh/operations.hpp"
#include "internal/model/settings.hpp"
#include "internal/platform/error.hpp"

namespace vestak::gh {

/// The most variable pages a read follows before it gives up on a server
/// that keeps sending a next link.
inline constexpr int kMaxVariablePages = 1000;
/// The variables a page is asked for; a page with more is refused.
inline constexpr int kVariablesPerPage = 30;

/// Every live variable with its value. A failure of a page reads
/// "fetching variables page N: ..." with the classified cause inside, so a
/// scope refusal stays recognisable.
Result<std::vector<model::VariableEntry>> ReadVariables(RESTClient& client, const std::string& owner,
                                                        const std::string& repo);

/// What ApplyVariables wrote and skipped, returned also beside its error.
using VariablesApplied = Partial<ApplyResult>;

/// Creates the missing declared variables and updates those whose value
/// differs, in declared order; `live` is the list read before (nullptr:
/// none could be read). Scope refusals are skipped operations; any other
/// failure stops with the counts applied and remaining.
VariablesApplied ApplyVariables(RESTClient& client, const std::string& owner, const std::string& repo,
                                const std::vector<model::VariableEntry>& declared,
                                const std::vector<model::VariableEntry>* live);

}  // namespace vestak::gh
