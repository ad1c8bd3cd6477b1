#pragma once
// The workflows of earlier releases, which a run deletes.

#include <string>
#include <vector>

#include "internal/alter/results.hpp"
#include "internal/alter/run_mode.hpp"
#include "internal/alter/user_backups.hpp"
#include "internal/platform/error.hpp"

namespace vestak::alter {

/// One row per retired workflow found; rows come back beside an error too.
/// A file about to be removed is first offered to `backups` (may be null).
RowsResult<SwatchResult> ProcessRetiredWorkflows(const std::string& projectDir, ApplyMode mode,
                                                 userBackups* backups = nullptr);

}  // namespace vestak::alter
