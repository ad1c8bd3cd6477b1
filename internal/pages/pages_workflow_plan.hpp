#pragma once
// The plan of the managed Pages workflow: the rendering for generator,
// source path and branch, and what the Pages stage will do with the file
// (copy, overwrite, leave alone, or refuse an unowned or incompatible one).
// Writes nothing.

#include <string>
#include <string_view>

#include "internal/pages/pages_preparation.hpp"
#include "internal/pages/pages_results.hpp"
#include "internal/platform/error.hpp"

namespace vestak::pages {

/// The first line of an owned Pages workflow (before its LF or CR LF).
inline constexpr std::string_view kPagesWorkflowMarker = "# Managed by Vestak: pages";

/// Fills an empty `Branch` with `defaultBranch`, renders the workflow into
/// `Content` and plans `Result`. Nothing happens without a preparation.
Error preparePagesWorkflow(pagesPreparation* preparation, const std::string& projectDir, stage::ApplyMode mode,
                           const std::string& defaultBranch);

}  // namespace vestak::pages
