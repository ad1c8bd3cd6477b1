#pragma once
// The owned fragments' parts of the local-only refresh: the fragments
// whose bytes follow from the configuration alone, each rendered without
// a project root, owner or repository.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "internal/config/config.hpp"
#include "internal/platform/error.hpp"
#include "internal/stage/refresh_parts.hpp"

namespace vestak::managed {

/// Renders one of kLocallyRefreshedFragments for the configuration: its
/// bytes, or none when the configuration does not enable it.
using fragmentRenderFunc =
    std::function<Result<std::optional<std::string>>(const config::Config& cfg, const std::string& path)>;

/// The fragment's selection for the configuration, rendered alone.
Result<std::optional<std::string>> renderFragmentAlone(const config::Config& cfg, const std::string& path);

/// One destination for each of kLocallyRefreshedFragments, rendered by
/// `render`.
std::vector<stage::refreshDestination> fragmentRefreshDestinations(const fragmentRenderFunc& render);

}  // namespace vestak::managed
