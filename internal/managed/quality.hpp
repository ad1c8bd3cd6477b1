#pragma once
// The bodies of the core recipes build, test, lint and setup, assembled
// from the contributions of the enabled capabilities and the project hook.

#include <string>
#include <string_view>
#include <vector>

#include "internal/config/config.hpp"
#include "internal/managed/registry.hpp"
#include "internal/platform/error.hpp"

namespace vestak::managed {

/// "[[VESTAK_MANAGED_BUILD_BODY]]" and so on; "..._SETUP_COMMAND]]".
std::string managedQualityPlaceholder(std::string_view operation);

/// `template` with the placeholder of `operation` replaced by its body.
Result<std::string> renderManagedQuality(const config::Config* cfg, const std::string& tmpl,
                                         const std::vector<managedRegistryEntry>& registry,
                                         std::string_view operation);

/// One trailing LF dropped, then every non-empty line after the first
/// indented by four spaces: the form a recipe body holds a script in.
std::string indentManagedQualityBody(std::string_view body);

}  // namespace vestak::managed
