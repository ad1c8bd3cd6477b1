#pragma once
// The marked social blocks of README.md: their bodies (pictures that follow
// the reader's colour scheme, optionally linked) and their replacement
// between the marker comments, leaving the rest of the file as it was.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "internal/platform/error.hpp"
#include "internal/social/static_set.hpp"

namespace vestak::social {

/// The block names in their processing order.
const std::vector<std::string>& readmeBlockNames();
std::string MarkerStart(std::string_view name);
std::string MarkerEnd(std::string_view name);

/// Block name to body; a missing name leaves its block alone, an empty
/// body empties it.
using readmeBlockTable = std::map<std::string, std::string>;

struct ReadmeBlockRequest {
  std::string AssetDir;
  /// The repository's GitHub host; empty: github.com.
  std::string Host;
  std::string Owner;
  std::string Repo;
  /// Nothing publishes the live-assets branch: every picture points at the
  /// cards written under AssetDir (relative to README.md), never at the
  /// branch.
  bool WrittenAssetsOnly = false;
  std::string LiveBranch;
  std::string AssetRevision;
  std::string Title;
  bool Header = false;
  std::string HeaderLink;
  std::vector<ReadmeLinkEntry> Links;
  std::optional<ReadmeCommunityEntry> Community;
  std::vector<ReadmePackageEntry> Packages;
  bool Demo = false;
  std::string DemoImage;
  bool Stats = false;
  bool Stars = false;
  bool Sponsors = false;
  std::string SponsorsLink;
  bool Contributors = false;
  bool Footer = false;
};

readmeBlockTable FormatReadmeBlocks(const ReadmeBlockRequest& req);

struct readmeUpdate {
  std::string text;
  bool changed = false;
};
Result<readmeUpdate> UpdateReadmeMarkers(std::string_view readme, const readmeBlockTable& blocks);

std::string FormatPicture(std::string_view dark, std::string_view light, std::string_view alt);
std::string FormatLinkedPicture(std::string_view link, std::string_view dark, std::string_view light,
                                std::string_view alt);
std::pair<std::string, std::string> StaticAssetPair(std::string_view dir, std::string_view name);
/// The raw addresses of a card pair at `revision` on the repository's
/// host (empty: github.com).
std::pair<std::string, std::string> LiveAssetPair(std::string_view owner, std::string_view repo,
                                                  std::string_view revision, std::string_view name,
                                                  std::string_view host = {});
std::string normalizeLinkHref(std::string_view key, std::string_view address);
std::vector<std::vector<std::string>> balancePackageRows(const std::vector<std::string>& lines);

}  // namespace vestak::social
