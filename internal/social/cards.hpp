#pragma once
// The card renderers. Each draws its card twice, dark first, from one
// Theme and returns both documents; the static ones fail only before
// drawing anything.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "internal/platform/error.hpp"
#include "internal/social/card_document.hpp"
#include "internal/social/palette.hpp"
#include "internal/social/project_assets.hpp"

namespace vestak::social {

/// The hero card's inputs: the project's display facts, the icon and the
/// theme.
struct HeroOptions {
  std::string Title;
  std::string Description;
  std::string IconPath;
  std::string IconFormat;
  std::string PreviewKind;
  std::string PreviewImage;
  std::vector<std::string> TerminalLines;
  std::string FooterURL;
  std::string Platforms;
  std::string IconData;
  std::string IconMIME;
  ::vestak::social::Theme Theme;
};
/// The options of a hero for `assets`, without icon bytes.
HeroOptions heroOptionsFor(const ProjectAssets& assets, const Theme& theme);
Result<cardPair> RenderHero(const HeroOptions& options);
bool looksLikeSVG(std::string_view bytes);
std::string displayFooterURL(std::string_view url);

Result<cardPair> RenderLinkPill(std::string_view key, std::string_view label, const Theme& theme);

struct CommunityBannerOptions {
  std::string Platform;
  std::string Title;
  std::string Subtitle;
  int64_t Online = 0;
  int64_t Members = 0;
  int64_t Discussions = 0;
  std::string ActionLabel;
  ::vestak::social::Theme Theme;
};
Result<cardPair> RenderCommunityBanner(const CommunityBannerOptions& options);
std::string formatCommunityLiveText(std::string_view platform, int64_t online, int64_t members, int64_t discussions);

Result<cardPair> RenderPackageCard(std::string_view host, const Theme& theme);

Result<cardPair> RenderDemo(std::string_view title, std::string_view bytes, std::string_view mediaType, int64_t width,
                            int64_t height, const Theme& theme);

cardPair RenderFooter(const Theme& theme);

cardPair RenderSponsors(std::string_view heading, std::string_view body, std::string_view button, const Theme& theme);

/// The host name of the tool's own web site, shown on the footer card and
/// linked from the README footer block.
inline constexpr std::string_view kProductSiteHost = "vestak.dev";

}  // namespace vestak::social
