#pragma once
// The colour Theme of a run: the Pages stylesheet's custom properties per
// colour scheme, resolved to six-digit colours, with the `social.theme`,
// `social.accent` and `social.background` overrides applied.

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "internal/model/social.hpp"
#include "internal/platform/error.hpp"
#include "internal/platform/rootfs.hpp"
#include "internal/social/palette.hpp"

namespace vestak::social {

/// Reads `<pagesDir>/style.css` through `root` (none: no stylesheet) and
/// builds the Theme. A stylesheet's content never fails; a bad override
/// colour or a refused read does.
Result<Theme> ExtractTheme(const platform::RootFS* root, std::string_view pagesDir,
                           const model::SocialSettings* social);

/// The palette of one scheme from its store.
Palette buildPalette(const tokenStore& store, int scheme, const Palette& defaults);

/// "#" and 3, 4, 6 or 8 hexadecimal digits; nothing else.
std::optional<rgbColor> parseHexColor(std::string_view text);

/// A colour expression (hex, rgb/rgba, var, light-dark, color-mix in
/// srgb, black, white) resolved against a store of scheme `scheme`.
std::optional<rgbColor> resolveColorExpr(std::string_view expr, const tokenStore& store, int scheme,
                                         std::set<std::string, std::less<>>& inProgress, int depth);

}  // namespace vestak::social
