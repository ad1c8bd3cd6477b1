#pragma once
// Pages preparation: the `pages` section turned into the run's Pages plan,
// and the source directory checked for its generator before any network
// call.

#include <memory>
#include <string>

#include "internal/config/config.hpp"
#include "internal/pages/pages_preparation.hpp"
#include "internal/pages/pages_results.hpp"
#include "internal/platform/error.hpp"

namespace vestak::pages {

/// The Pages plan of a run, or none when Pages is not enabled. Checks in
/// preview form whatever the mode; writes nothing.
Result<std::shared_ptr<pagesPreparation>> preparePagesSource(const config::Config& cfg, const std::string& projectDir,
                                                             stage::ApplyMode mode);

}  // namespace vestak::pages
