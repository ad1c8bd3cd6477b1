#pragma once
// The licence file: `LICENSE` fetched from GitHub's licence catalogue when
// missing.

#include <optional>
#include <string>

#include "internal/alter/results.hpp"
#include "internal/alter/run_mode.hpp"
#include "internal/config/config.hpp"
#include "internal/gh/client.hpp"
#include "internal/platform/error.hpp"
#include "internal/platform/writer.hpp"

namespace vestak::alter {

/// The `LICENSE` row, or none; `warnings` may be absent.
Result<std::optional<SwatchResult>> ProcessLicence(const config::Config* cfg, const std::string& projectDir,
                                                   ApplyMode mode, gh::RESTClient* client,
                                                   platform::Writer* warnings);

}  // namespace vestak::alter
