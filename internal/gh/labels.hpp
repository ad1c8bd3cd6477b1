#pragma once
// Issue labels: every live label, read page by page, and the declared ones
// written by name without regard to letter case. Nothing live is deleted.

#include <string>
#include <vector>

#include "internal/gh/client.hpp"
#include "internal/gh/operations.hpp"
#include "internal/gh/paging.hpp"
#include "internal/model/settings.hpp"
#include "internal/platform/error.hpp"

namespace vestak::gh {

/// The most label pages a read follows before it gives up on a server that
/// keeps sending a next link.
inline constexpr int kMaxLabelPages = 1000;
/// The labels a page is asked for; a page with more is refused.
inline constexpr int kLabelsPerPage = 100;

/// Every live label, in GitHub's order. Any failure ends the read,
/// refusals included ("fetching labels page N: ..."), and so do pages
/// larger in all than kPagedReadBytes.
Result<std::vector<model::LabelEntry>> ReadLabels(RESTClient& client, const std::string& owner,
                                                  const std::string& repo);

/// What ApplyLabels wrote and skipped, returned also beside its error.
using LabelsApplied = Partial<ApplyResult>;

/// Creates the declared labels that are missing and updates those that
/// differ (renaming to the declared name), in declared order. Scope
/// refusals are skipped operations and the next labels are still written;
/// a rate limit ends the call with the counts applied and remaining; any
/// other failure ends it with that label's error.
LabelsApplied ApplyLabels(RESTClient& client, const std::string& owner, const std::string& repo,
                          const std::vector<model::LabelEntry>& declared, const std::vector<model::LabelEntry>& live);

/// A name in lower case, the key live entries are matched by.
std::string nameKey(const std::string& name);

}  // namespace vestak::gh
