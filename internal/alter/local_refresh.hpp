#pragma once
// The local-only refresh: a few owned files brought up to date from
// `.vestak.yml` without network access.

#include <string>
#include <vector>

#include "internal/config/config.hpp"
#include "internal/platform/error.hpp"

namespace vestak::alter {

/// The requested paths that were rewritten, in request order, and the
/// error; after a failure part-way the paths already rewritten.
struct [[nodiscard]] LocalRefreshResult {
  std::vector<std::string> updated;
  Error err;
};

/// Refreshes the requested owned files. `cfg` may be absent (an error).
LocalRefreshResult ApplyLocal(const config::Config* cfg, const std::string& projectDir,
                              const std::vector<std::string>& paths);

}  // namespace vestak::alter
