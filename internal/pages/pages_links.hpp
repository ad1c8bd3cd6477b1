#pragma once
// The links region of a static Pages `index.html` (one icon button per
// declared link) and the rendering of every owned region of a page.

#include <string>
#include <string_view>

#include "internal/config/config.hpp"
#include "internal/model/pages.hpp"
#include "internal/platform/error.hpp"

namespace vestak::pages {

/// The host of the public npm package network the icon masks come from.
inline constexpr std::string_view kIconCDNHost = "cdn.jsdelivr.net";

/// The address of the mask image of a link icon: names ending in "-24"
/// come from the general icon set, the others from the brand logos.
std::string pagesIconMaskURL(std::string_view icon);

/// Fills the links region (required) with one button per declared link
/// with an address, in the order of `OrderedLinks`. An address that would
/// reach an `href` must be an https: or http: address or a relative one.
Result<std::string> replacePagesLinks(std::string_view text, const model::PagesSettings& pages);

/// Every owned region of a page: navigation, licence, then the links when
/// `pages.links` is declared. The first error wins.
Result<std::string> renderStaticPages(const config::Config& cfg, std::string_view text, std::string_view repoURL);

}  // namespace vestak::pages
