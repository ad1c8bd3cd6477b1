#pragma once
// The report rows of a `social` run: one per file written, planned,
// already current or skipped.

#include <string>
#include <vector>

namespace vestak::social {

/// "created", "updated", "unchanged" or "skipped".
using AssetStatus = std::string;
inline constexpr const char* kAssetCreated = "created";
inline constexpr const char* kAssetUpdated = "updated";
inline constexpr const char* kAssetUnchanged = "unchanged";
inline constexpr const char* kAssetSkipped = "skipped";

struct AssetResult {
  std::string Path;  ///< as shown to the user
  AssetStatus Status;
  std::string Reason;  ///< set on "skipped" rows only

  bool operator==(const AssetResult&) const = default;
};

struct GenerateResult {
  bool DryRun = false;
  std::vector<AssetResult> Assets;
  /// Figures the live reads could not show in full (capped, refused), for
  /// the warning stream.
  std::vector<std::string> Warnings;
};

}  // namespace vestak::social
