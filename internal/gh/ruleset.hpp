#pragma once
// The one branch ruleset the tool owns, named "Vestak": found among the
// repository's own branch rulesets, read into the configuration's record,
// and written back whole (created when missing, replaced by its id
// otherwise). Other rulesets are never read for comparison or changed.

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "internal/gh/client.hpp"
#include "internal/model/settings.hpp"
#include "internal/platform/error.hpp"

namespace vestak::gh {

/// The name of the owned ruleset.
inline constexpr const char* kRulesetName = "Vestak";

/// The owned ruleset with every part present, and its id.
struct OwnedRuleset {
  /// Absent when the repository has none (or it vanished between the list
  /// and the read).
  std::optional<model::RulesetSettings> settings;
  /// 0 when absent.
  int64_t id = 0;
};

/// Refusals come back as ErrSetupSkipped ("not available"), an answer
/// without bypass actors as ErrInsufficientScope, a rate limit as
/// ErrRateLimited; anything else "list rulesets: ..." or "fetch ruleset: ...".
Result<OwnedRuleset> ReadVestakRuleset(RESTClient& client, const std::string& owner, const std::string& repo);

/// POSTs the declared ruleset (id 0) or PUTs it over the one with `id`.
/// A 403 is ErrSetupSkipped, a rate limit ErrRateLimited; anything else
/// "set ruleset: ...".
Error ApplyRuleset(RESTClient& client, const std::string& owner, const std::string& repo, int64_t id,
                   const model::RulesetSettings& declared);

/// The body a write sends; keys in sorted order.
nlohmann::json rulesetBody(const model::RulesetSettings& declared);
/// A ruleset answer as the configuration's record.
model::RulesetSettings rulesetFromResponse(const nlohmann::json& answer);

}  // namespace vestak::gh
