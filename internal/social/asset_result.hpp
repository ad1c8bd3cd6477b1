#pragma once
// The report rows of a `social` run: one per file written, planned,
// already current or skipped.

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "internal/platform/word_table.hpp"

namespace vestak::social {

/// What a run did, or would do, to one file.
enum class AssetStatus {
  Created,
  Updated,
  Unchanged,
  Skipped,
  kCount,
};

inline constexpr platform::WordTable<AssetStatus> kAssetStatusWords{{{
    {AssetStatus::Created, "created"},
    {AssetStatus::Updated, "updated"},
    {AssetStatus::Unchanged, "unchanged"},
    {AssetStatus::Skipped, "skipped"},
}}};

/// The word of `s` ("created", ...).
constexpr std::string_view word(AssetStatus s) { return kAssetStatusWords.word(s); }
std::ostream& operator<<(std::ostream& os, AssetStatus s);

struct AssetResult {
  std::string Path;  ///< as shown to the user
  AssetStatus Status = AssetStatus::Unchanged;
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
