#pragma once
// The managed social-assets workflow of a run.

#include <memory>
#include <optional>
#include <string>

#include "internal/config/config.hpp"
#include "internal/files/rooted_files.hpp"
#include "internal/platform/error.hpp"
#include "internal/stage/results.hpp"
#include "internal/stage/run_mode.hpp"

namespace vestak::alter {

/// What the preparation leaves for the stage "social"; passed on only.
struct socialWorkflowPreparation {
  virtual ~socialWorkflowPreparation() = default;
};

/// None unless `social.enabled` is declared.
Result<std::shared_ptr<socialWorkflowPreparation>> prepareSocialWorkflow(const config::Config* cfg,
                                                                         const std::string& projectDir);

/// The workflow's file row, or none; the row comes back beside an error too.
using socialWorkflowResult = Partial<std::optional<stage::SwatchResult>>;
socialWorkflowResult processSocialWorkflowWithParentObserver(const config::Config* cfg, const std::string& projectDir,
                                                             stage::ApplyMode mode,
                                                             const socialWorkflowPreparation* preparation,
                                                             const files::parentObserver* observer);

}  // namespace vestak::alter
