#pragma once
// The workflows of earlier releases, which a run deletes.

#include <string>
#include <vector>

#include "internal/platform/error.hpp"
#include "internal/projecttree/user_backups.hpp"
#include "internal/stage/results.hpp"
#include "internal/stage/run_mode.hpp"

namespace vestak::projecttree {

/// One row per retired workflow found; rows come back beside an error too.
/// A file about to be removed is first offered to `backups` (may be null).
stage::RowsResult<stage::SwatchResult> ProcessRetiredWorkflows(const std::string& projectDir, stage::ApplyMode mode,
                                                               userBackups* backups = nullptr);

}  // namespace vestak::projecttree
