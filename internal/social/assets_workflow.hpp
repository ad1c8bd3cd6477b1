#pragma once
// The managed social-assets workflow `.github/workflows/vestak-social.yml`:
// rendered from its template, kept equal to it while `social.enabled` is
// true, removed (when owned) once it is false.

#include <optional>
#include <string>

#include "internal/config/config.hpp"
#include "internal/files/rooted_files.hpp"
#include "internal/platform/error.hpp"
#include "internal/stage/results.hpp"
#include "internal/stage/run_mode.hpp"

namespace vestak::social {

inline constexpr std::string_view kSocialWorkflowPath = ".github/workflows/vestak-social.yml";
inline constexpr std::string_view kSocialMarker = "# Managed by Vestak: social";

/// The plan made before any network call (and again in the stage).
struct SocialWorkflowPlan {
  bool Enabled = false;
  std::string Content;
  std::optional<stage::SwatchResult> Result;
};

Result<std::string> renderSocialWorkflow(const config::Config& cfg);
/// None when `social.enabled` is absent.
Result<std::optional<SocialWorkflowPlan>> planSocialWorkflow(const config::Config& cfg, const std::string& projectDir);
/// Plans again and carries the plan out: writes or removes the workflow.
/// Returns the new plan's row.
Result<std::optional<stage::SwatchResult>> applySocialWorkflow(const config::Config& cfg, const std::string& projectDir,
                                                               const files::parentObserver* observer);

/// The stage "social" for the workflow planned before any network call:
/// the plan's row in a preview, else the row of applySocialWorkflow. The
/// row comes back beside an error too.
using socialWorkflowResult = Partial<std::optional<stage::SwatchResult>>;
socialWorkflowResult processSocialWorkflow(const config::Config& cfg, const std::string& projectDir,
                                           stage::ApplyMode mode, const SocialWorkflowPlan& planned,
                                           const files::parentObserver* observer);

}  // namespace vestak::social
