#pragma once
// Repair of the loaded configuration before a run: retired entries
// dropped, security prerequisites switched on, validation, the merge of
// the built-in defaults when the `.vestak.yml` entry asks for it, and the
// completeness checks of Actions and the ruleset.

#include <string>
#include <string_view>
#include <vector>

#include "internal/config/config.hpp"
#include "internal/platform/error.hpp"
#include "internal/platform/writer.hpp"
#include "internal/projecttree/user_backups.hpp"
#include "internal/stage/results.hpp"
#include "internal/stage/run_mode.hpp"

namespace vestak::projecttree {

/// Repairs `cfg` in place and answers whether anything changed. Warning
/// lines go to `warnings`, each with a line feed. Changes made before a
/// failure stay in `cfg`.
Result<bool> prepareAlterConfig(config::Config& cfg, stage::ApplyMode mode, platform::Writer& warnings);

/// The validators of a run in their fixed order; the first error.
Error validateConfig(const config::Config& cfg);

/// Whether the defaults are merged for the `.vestak.yml` entry's
/// alteration in this mode.
bool shouldMerge(swatch::AlterationMode alteration, stage::ApplyMode mode);

/// The reason of the `.vestak.yml` row when comments of the user's could
/// not be carried into the rewrite.
inline constexpr std::string_view kReasonCommentsKept = "comments it could not keep are in the backup";

/// The rewrite of `.vestak.yml`: the repaired configuration in the
/// writer's layout with the user's comments placed back, the file it
/// replaces, and the comments that found no place.
struct refittedConfig {
  std::string text;
  std::string previous;
  std::vector<std::string> dropped;
};
Result<refittedConfig> planRefittedConfig(const std::string& projectDir, const config::Config& cfg);

/// The rewrite of `.vestak.yml` in this mode and its row ("would update"
/// with its reason): the comments that found no place keep the old file in
/// `backups` first. Writes nothing in a preview.
Result<stage::SwatchResult> refitConfig(const std::string& projectDir, const config::Config& cfg, stage::ApplyMode mode,
                                        userBackups& backups);

}  // namespace vestak::projecttree
