#pragma once
// Repair of the loaded configuration before a run: retired entries
// dropped, security prerequisites switched on, validation, the merge of
// the built-in defaults when the `.vestak.yml` entry asks for it, and the
// completeness checks of Actions and the ruleset.

#include <string>
#include <string_view>

#include "internal/alter/run_mode.hpp"
#include "internal/config/config.hpp"
#include "internal/platform/error.hpp"
#include "internal/platform/writer.hpp"

namespace vestak::alter {

/// Repairs `cfg` in place and answers whether anything changed. Warning
/// lines go to `warnings`, each with a line feed. Changes made before a
/// failure stay in `cfg`.
Result<bool> prepareAlterConfig(config::Config& cfg, ApplyMode mode, platform::Writer& warnings);

/// The validators of a run in their fixed order; the first error.
Error validateConfig(const config::Config& cfg);

/// Whether the defaults are merged for the `.vestak.yml` entry's
/// alteration in this mode.
bool shouldMerge(std::string_view alteration, ApplyMode mode);

/// Today's local date as YYYY-MM-DD.
std::string localDateText();

/// Rewrites `.vestak.yml` with the repaired configuration ("Refitted").
Error writeRefittedConfig(const std::string& projectDir, const config::Config& cfg);

}  // namespace vestak::alter
