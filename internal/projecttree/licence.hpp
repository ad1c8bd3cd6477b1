#pragma once
// The licence file: `LICENSE` fetched from GitHub's licence catalogue when
// missing.

#include <optional>
#include <string>

#include "internal/config/config.hpp"
#include "internal/gh/client.hpp"
#include "internal/platform/error.hpp"
#include "internal/platform/writer.hpp"
#include "internal/stage/results.hpp"
#include "internal/stage/run_mode.hpp"

namespace vestak::projecttree {

/// The text the licence stage would write, read from GitHub before the run
/// writes anything (in a preview too): present when a licence is
/// configured and `LICENSE` is missing or a link. A key that GitHub's
/// licence list does not hold fails with one message naming it.
Result<std::optional<std::string>> ReadLicence(const config::Config* cfg, const std::string& projectDir,
                                               gh::RESTClient* client);

/// The `LICENSE` row, or none; `warnings` may be absent. An apply writes
/// `read`, the text ReadLicence gave, or fetches the text when there is none.
Result<std::optional<stage::SwatchResult>> ProcessLicence(const config::Config* cfg, const std::string& projectDir,
                                                          stage::ApplyMode mode, gh::RESTClient* client,
                                                          platform::Writer* warnings,
                                                          const std::optional<std::string>& read = std::nullopt);

}  // namespace vestak::projecttree
