#pragma once
// The checks of a Jekyll Pages source before any network call: a site
// locked to the Jekyll release the Pages workflow installs, with a complete
// lock file whose Git and path dependencies are pinned and stay inside the
// source.

#include <string>
#include <string_view>

#include "internal/platform/error.hpp"
#include "internal/platform/rootfs.hpp"

namespace vestak::pages {

/// The Jekyll release the Pages workflow builds with.
inline constexpr std::string_view kPinnedJekyll = "4.4.1";

/// The whole check of the source directory `source`.
Error validateJekyllSource(const platform::RootFS& root, const std::string& source);

/// The version requirements after the quoted gem name `jekyll` on its
/// Gemfile line must all admit the pinned release.
Error validateJekyllRequirements(std::string_view rest);

}  // namespace vestak::pages
