#pragma once
// The repairs and checks a loaded configuration goes through before every
// alteration run: retired workflow entries removed, security prerequisites
// settled, the run's own check list, the default merge when the
// configuration's own swatch entry asks for it, and the completeness checks.

#include <functional>
#include <string_view>

#include "internal/config/config.hpp"
#include "internal/platform/error.hpp"

namespace vestak::config {

/// Receives one warning line (without a line end).
using WarningSink = std::function<void(std::string_view line)>;

/// Prepares the configuration in place for a run; `recut` is true for a
/// recut run (`alter --recut`), under which a first-fit `.vestak.yml`
/// entry also merges the defaults. Warnings go to `warn` as they arise.
/// Returns whether the configuration changed (and so should be written
/// back); a failing check ends the preparation with its error.
Result<bool> PrepareForRun(Config& cfg, bool recut, const WarningSink& warn);

/// The check list of a run, in its order, stopping at the first failure.
Error ValidateForRun(const Config& cfg);

}  // namespace vestak::config
