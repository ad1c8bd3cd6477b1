/*
 * Declares the path from config to static cards. The resolve functions produce entries, a caller
 * gathers them with the theme, assets and run flags in a staticRequest, and generateStaticAssets
 * draws from it. What it returns is a short staticOutcome, while the per-file record goes into the
 * GenerateResult passed by reference.
 */
#pragma once
// The cards that need no network (hero, link pills, community banner,
// package cards, demo, sponsors, footer) and the entries they and the
// README blocks share.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "internal/config/config.hpp"
#include "internal/platform/error.hpp"
#include "internal/platform/rootfs.hpp"
#include "internal/social/asset_result.hpp"
#include "internal/social/output_target.hpp"
#include "internal/social/palette.hpp"
#include "internal/social/project_assets.hpp"

namespace vestak::social {

// Key is the lower-case link key and also ends the card's file name, as in "link-" + Key.
struct ReadmeLinkEntry {
  std::string Key;
  std::string Label;
  std::string URL;
  bool operator==(const ReadmeLinkEntry&) const = default;
};

// The URL may be empty; resolveCommunity leaves Alt empty.
struct ReadmeCommunityEntry {
  std::string Platform;
  std::string URL;
  std::string Alt;
  bool operator==(const ReadmeCommunityEntry&) const = default;
};

// resolvePackages fills Host and Package and leaves URL empty.
struct ReadmePackageEntry {
  std::string Host;
  std::string Package;
  std::string URL;
  bool operator==(const ReadmePackageEntry&) const = default;
};

std::vector<ReadmeLinkEntry> resolvePreferredLinks(const config::Config* cfg);
/// `host` is the repository's GitHub host (empty: github.com), here and
/// below.
std::optional<ReadmeCommunityEntry> resolveCommunity(const config::Config* cfg, std::string_view owner,
                                                     std::string_view repo, std::string_view host = {});
bool isLiveCommunity(const std::optional<ReadmeCommunityEntry>& entry);
std::vector<ReadmePackageEntry> resolvePackages(const config::Config* cfg, std::string_view fullName,
                                                std::string_view repo);
std::string resolveSponsorsURL(const config::Config* cfg, std::string_view owner, std::string_view host = {});
bool staticSponsorsEnabled(const config::Config* cfg);
std::string formatRepoFullName(std::string_view owner, std::string_view repo, std::string_view dir);

struct imageSize {
  int64_t width = 0;
  int64_t height = 0;
};
Result<imageSize> decodeDemoImageDimensions(std::string_view bytes, std::string_view mediaType);

/// What the static set leaves for the README step.
struct staticOutcome {
  // Stays false when the demo is off, absent or too large.
  bool demoWritten = false;
  // Path of the image over the size cap, otherwise empty.
  std::string tooLargeDemo;
  bool footerWritten = false;
};

// Borrows project, target and cfg through raw pointers, so they must outlive the call.
struct staticRequest {
  const platform::RootFS* project = nullptr;
  const outputTarget* target = nullptr;
  std::string pagesDir;
  const config::Config* cfg = nullptr;
  std::vector<ReadmeLinkEntry> links;
  std::optional<ReadmeCommunityEntry> community;
  Theme theme;
  ProjectAssets assets;
  // Matters only together with live: both must be true for the static community banner to be left
  // out.
  bool liveCommunity = false;
  bool live = false;
  std::vector<ReadmePackageEntry> packages;
  // Passed on to writeSVGPair; rendering and its errors happen either way.
  bool dryRun = false;
};
Result<staticOutcome> generateStaticAssets(const staticRequest& req, GenerateResult& result);

}  // namespace vestak::social
