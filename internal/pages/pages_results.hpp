#pragma once
// The rows the Pages steps return, in the run's shared vocabulary.

#include "internal/stage/results.hpp"
#include "internal/stage/run_mode.hpp"

namespace vestak::pages {

/// The file rows a step returns beside its error; a failing step may still
/// return the rows that stand.
using FileRows = stage::RowsResult<stage::SwatchResult>;

}  // namespace vestak::pages
