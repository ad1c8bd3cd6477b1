#pragma once
// The Pages starter site: four catalogue files copied into a missing or
// empty static source directory, the home page filled in with the
// project's name, description and addresses. Files are created
// exclusively, and a partly created starter is removed again.

#include <string>
#include <string_view>

#include "internal/config/config.hpp"
#include "internal/pages/pages_preparation.hpp"
#include "internal/pages/pages_results.hpp"
#include "internal/platform/error.hpp"

namespace vestak::pages {

/// GitHub's domain for project Pages sites.
inline constexpr std::string_view kPagesDomain = "github.io";

/// The description of a project that declares none.
inline constexpr std::string_view kDefaultPagesDescription =
    "Explore the project, read the documentation and try the latest release.";

/// Creates the starter files in the apply modes (only checks and renders
/// in a preview): one "would copy" row per file in catalogue order, or no
/// rows and the error.
FileRows processPagesStarter(const config::Config& cfg, const std::string& projectDir, stage::ApplyMode mode,
                             const pagesPreparation& preparation);

/// True when the directory at `path` holds what a killed run left of a
/// starter: no home page (it is written last), and nothing but other
/// starter files, byte for byte as the starter writes them, leftover
/// temporaries of starter files and the card directory with nothing but
/// cards in it. Such a starter is finished, not taken for the user's site.
Result<bool> pagesStarterInterrupted(const platform::RootFS& root, std::string_view path);

/// The bytes of one starter file: the home page with its placeholders and
/// regions filled, the others as the catalogue holds them.
Result<std::string> pagesStarterContent(const config::Config& cfg, const pagesPreparation& preparation,
                                        std::string_view swatchPath);

/// The site's address: the declared custom domain, else the repository's
/// GitHub Pages address; empty when neither can be made.
std::string pagesSiteURL(const config::Config& cfg, std::string_view repoURL);

/// The declared custom domain as an address ending in "/", or empty.
std::string pagesConfiguredCNAME(const config::Config& cfg);

}  // namespace vestak::pages
