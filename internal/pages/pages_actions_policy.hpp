#pragma once
// The check that the repository's Actions policy lets every action of the
// rendered Pages workflow run, so that a workflow GitHub would refuse to
// start stops the run before anything changes.

#include <string_view>

#include "internal/config/config.hpp"
#include "internal/model/settings.hpp"
#include "internal/pages/pages_preparation.hpp"
#include "internal/pages/pages_results.hpp"
#include "internal/platform/error.hpp"

namespace vestak::pages {

/// Reads the live policy and checks `preparation.Content` against it;
/// with `overlay` the declared `actions` settings replace the live ones
/// first. A policy the token may not read gives its ErrInsufficientScope.
Error checkPagesActions(const config::Config& cfg, const pagesPreparation& preparation, bool overlay,
                        const stage::RepoTarget& target);

/// Whether the policy lets the action `uses` run.
bool pagesActionAllowed(const model::ActionsSettings& policy, std::string_view uses);

/// Checks a rendered workflow against an effective policy.
Error checkPagesWorkflowActions(const model::ActionsSettings& policy, std::string_view workflow);

}  // namespace vestak::pages
