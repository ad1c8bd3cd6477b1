#pragma once
// The local files of the Pages site: the starter of a new site, the owned
// regions of an existing static `index.html`, and the line in the root
// `.gitignore` that keeps a Hugo or Jekyll site's build output out of Git.

#include <optional>
#include <string>
#include <string_view>

#include "internal/config/config.hpp"
#include "internal/pages/pages_preparation.hpp"
#include "internal/pages/pages_results.hpp"
#include "internal/platform/error.hpp"

namespace vestak::pages {

/// The starter site, or the static page's regions and the ignore line.
/// `preparation` may be absent (then nothing happens).
FileRows processPagesFiles(const config::Config& cfg, const std::string& projectDir, stage::ApplyMode mode,
                           const pagesPreparation* preparation);

/// The owned regions of `<path>/index.html` of a static site: no row when
/// the page has no repository-link region and no links are declared.
Result<std::optional<stage::SwatchResult>> processStaticPages(const config::Config& cfg, const std::string& projectDir,
                                                              stage::ApplyMode mode,
                                                              const pagesPreparation* preparation);

/// The build-output line of a Hugo or Jekyll site in `.gitignore`.
Result<std::optional<stage::SwatchResult>> processPagesIgnore(const config::Config& cfg, const std::string& projectDir,
                                                              stage::ApplyMode mode,
                                                              const pagesPreparation* preparation);

/// The ignore line of a generator's build output below the site directory
/// `path` ("/" + escaped path + "/" + output + "/"; the project root gives
/// "/" + output + "/").
std::string pagesIgnoreLine(std::string_view path, std::string_view outputDir);

}  // namespace vestak::pages
