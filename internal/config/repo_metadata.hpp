#pragma once
// How a new configuration's repository description and homepage are
// settled: from the GitHub repository when there is one, else from
// defaults (the project's name).

#include <optional>
#include <string>
#include <string_view>

#include "internal/config/config.hpp"
#include "internal/model/settings.hpp"

namespace vestak::config {

/// Takes the repository's description and homepage (`metadata` has both
/// set, either may be empty). The description becomes the metadata's, or
/// `description` when given (even empty). Unless the configuration
/// declares a homepage of its own (HomepageDeclared), the homepage becomes
/// the metadata's and is recorded as InferredHomepage. Creates the
/// repository section when there is none.
void MergeRepoMetadata(Config& cfg, const model::RepositorySettings& metadata,
                       const std::optional<std::string>& description);

/// Fills an absent description and homepage with the non-empty defaults;
/// a homepage set this way is recorded as InferredHomepage. Creates the
/// repository section when there is none.
void ApplyRepoDefaults(Config& cfg, std::string_view description, std::string_view homepage);

}  // namespace vestak::config
