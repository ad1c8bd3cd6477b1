#pragma once
// The vocabulary of one alteration run: the result rows the stages return
// with their category words, the repository target every GitHub stage
// receives (both defined in internal/stage, shared with the feature
// packages) and what a run returns.

#include "internal/stage/results.hpp"
#include "internal/stage/run_report.hpp"

namespace vestak::alter {

using stage::SwatchCategory;
using stage::kWouldCopy;
using stage::kWouldOverwrite;
using stage::kWouldUpdate;
using stage::kWouldRemove;
using stage::kNoChange;
using stage::kSkipped;
using stage::kConflict;

using stage::SwatchReason;
using stage::kReasonModeNever;
using stage::kReasonNotConfigured;
using stage::kReasonNotOwned;
using stage::kReasonExistingRootPreserved;
using stage::kReasonFirstFitExists;
using stage::kReasonWaitsForRemote;
using stage::SwatchResult;

using stage::RepoSettingCategory;
using stage::kWouldSet;
using stage::kWouldSkip;
using stage::kWouldSkipScope;
using stage::kTokenMissingScope;
using stage::kEnforcedByOwner;
using stage::RepoSettingResult;

using stage::RowsResult;
using stage::RepoTarget;

}  // namespace vestak::alter
