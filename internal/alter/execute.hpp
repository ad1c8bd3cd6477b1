#pragma once
// The alteration run: one `alter` or `baste` pass over a project. It
// repairs the loaded configuration, prepares every local plan, reads the
// login and the repository context, runs the stages in one fixed order,
// and returns the report, also (partial) when a stage fails.

#include <memory>
#include <string>
#include <string_view>

#include "internal/alter/run_options.hpp"
#include "internal/config/config.hpp"
#include "internal/dependabot/dependabot_parent.hpp"
#include "internal/files/atomic_write.hpp"
#include "internal/gh/client.hpp"
#include "internal/managed/execution.hpp"
#include "internal/output/document.hpp"
#include "internal/platform/error.hpp"
#include "internal/stage/results.hpp"
#include "internal/stage/run_report.hpp"

namespace vestak::alter {

/// What a run returns: the report (partial after a failure) and the error.
using ExecuteOutcome = Partial<stage::ExecuteResult>;

/// Runs the stages over `projectDir` in `mode`. `cfg` is repaired in
/// place and stays repaired for the caller. Without a client the run makes
/// its own for the repository's host (or the default host). Every warning
/// goes to `options.Stderr`, every stage event to `options.ProgressFunc`.
ExecuteOutcome Execute(config::Config* cfg, const std::string& projectDir, stage::ApplyMode mode,
                       std::shared_ptr<gh::RESTClient> client, const Options& options);

/// The seams of a run; an absent one means the ordinary behaviour.
struct executeHooks {
  /// Renders the managed selections (default: with the repository context
  /// of the project directory).
  managed::managedRenderFunc render;
  /// The write callbacks of the Dependabot publication.
  files::publishHooks dependabotWrite;
  /// Replaces the closing of the `.github` tracker.
  dependabot::dependabotParentCloseFunc closeParent;
};

ExecuteOutcome executeWithHooks(config::Config* cfg, const std::string& projectDir, stage::ApplyMode mode,
                                std::shared_ptr<gh::RESTClient> client, const Options& options,
                                const executeHooks& hooks);

}  // namespace vestak::alter
