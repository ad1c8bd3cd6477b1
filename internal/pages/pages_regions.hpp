#pragma once
// The owned regions of a static Pages `index.html`: each lies between a
// start and an end marker comment that stand alone on their lines, and only
// the text between the marker lines is ever rewritten.

#include <string>
#include <string_view>

#include "internal/model/settings.hpp"
#include "internal/platform/error.hpp"

namespace vestak::pages {

inline constexpr std::string_view kNavigationStart = "<!-- vestak:navigation:start -->";
inline constexpr std::string_view kNavigationEnd = "<!-- vestak:navigation:end -->";
inline constexpr std::string_view kFooterNavigationStart = "<!-- vestak:footer-navigation:start -->";
inline constexpr std::string_view kFooterNavigationEnd = "<!-- vestak:footer-navigation:end -->";
inline constexpr std::string_view kLicenseStart = "<!-- vestak:license:start -->";
inline constexpr std::string_view kLicenseEnd = "<!-- vestak:license:end -->";
inline constexpr std::string_view kLinksStart = "<!-- vestak:links:start -->";
inline constexpr std::string_view kLinksEnd = "<!-- vestak:links:end -->";

/// One located region of a page.
struct pagesRegion {
  /// The byte offset just after the start marker.
  size_t start = 0;
  /// The byte offset at which the end marker begins.
  size_t end = 0;
  /// What stands before the end marker on its line.
  std::string indent;
  /// "\r\n" when the page uses CR LF anywhere, else "\n".
  std::string newline;

  /// The text with the region's body replaced: everything up to `start`, a
  /// line break, `body` (whose lines carry their own indent and line
  /// break), the indent, then everything from `end` on.
  std::string replace(std::string_view text, std::string_view body) const;
};

/// Locates the region between `startMarker` and `endMarker`; `label` names
/// it in messages. Each marker exactly once, the start first, each alone on
/// its line.
Result<pagesRegion> readPagesRegion(std::string_view text, std::string_view startMarker, std::string_view endMarker,
                                    std::string_view label);

/// Fills the header, then the footer navigation region. A region whose
/// markers are both absent is left alone, and so is every region while
/// the repository address is empty (malformed markers are still refused).
Result<std::string> replacePagesNavigation(std::string_view text, const model::RepositorySettings* repository,
                                           std::string_view repoURL);
/// One of the two navigation regions.
Result<std::string> replacePagesNavigationRegion(std::string_view text, const model::RepositorySettings* repository,
                                                 std::string_view repoURL, bool footer);
/// Fills the licence region with a link to the repository's licence tab;
/// an empty licence or "none" empties it.
Result<std::string> replacePagesLicense(std::string_view text, std::string_view license, std::string_view repoURL);

/// Whether the page holds a navigation, footer-navigation or licence start
/// marker.
bool hasPagesRepositoryLinks(std::string_view text);

}  // namespace vestak::pages
