#pragma once
// The licence file: `LICENSE` fetched from GitHub's licence catalogue when
// missing.

#include <optional>
#include <string>

#include "internal/stage/results.hpp"
#include "internal/stage/run_mode.hpp"
#include "internal/config/config.hpp"
#include "internal/gh/client.hpp"
#include "internal/platform/error.hpp"
#include "internal/platform/writer.hpp"

namespace vestak::projecttree {

/// The `LICENSE` row, or none; `warnings` may be absent.
Result<std::optional<stage::SwatchResult>> ProcessLicence(const config::Config* cfg, const std::string& projectDir,
                                                          stage::ApplyMode mode, gh::RESTClient* client,
                                                          platform::Writer* warnings);

}  // namespace vestak::projecttree
