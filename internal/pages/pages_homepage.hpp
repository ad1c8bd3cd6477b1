#pragma once
// The repository homepage moved from the repository's own GitHub page to
// the Pages site, once the site has an address. A homepage set to anything
// else, or declared in `.vestak.yml`, is left alone.

#include <optional>
#include <vector>

#include "internal/config/config.hpp"
#include "internal/gh/pages.hpp"
#include "internal/pages/pages_results.hpp"
#include "internal/platform/error.hpp"

namespace vestak::pages {

/// The homepage rows: none, "would set" with the site's address (written in
/// the apply modes), "would skip" until the site reports its address
/// (preview only), or one scope-refusal row per skipped write.
Result<std::vector<stage::RepoSettingResult>> processPagesHomepage(const config::Config& cfg, stage::ApplyMode mode,
                                                                   const gh::PagesRepositoryState* repository,
                                                                   const gh::PagesState* site,
                                                                   const stage::RepoTarget& target);

}  // namespace vestak::pages
