#pragma once
// The checks behind `vestak measure`: which community-health files a
// project has, whether its LICENSE still carries template placeholders,
// whether its social preview image fits, and where the `swatches` list of
// `.vestak.yml` drifts from the catalogue. They only read, every file
// through a handle confined to the project root, never through a link,
// and every problem becomes a row.

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "internal/config/config.hpp"
#include "internal/platform/rootfs.hpp"
#include "internal/platform/word_table.hpp"
#include "internal/swatch/registry.hpp"

namespace vestak::measure {

/// The state of one health row.
enum class HealthStatus {
  Present,
  Missing,
  Warning,
  kCount,
};

inline constexpr platform::WordTable<HealthStatus> kHealthStatusWords{{{
    {HealthStatus::Present, "present"},
    {HealthStatus::Missing, "missing"},
    {HealthStatus::Warning, "warning"},
}}};

/// The word of `s` ("present", ...).
constexpr std::string_view word(HealthStatus s) { return kHealthStatusWords.word(s); }
std::ostream& operator<<(std::ostream& os, HealthStatus s);

/// One health row: a project-relative path, its status and a detail
/// (often empty; a parenthesised note or a sentence).
struct HealthResult {
  std::string Path;
  HealthStatus Status = HealthStatus::Present;
  std::string Detail;

  bool operator==(const HealthResult&) const = default;
};

/// How an entry of `.vestak.yml` drifts from the catalogue.
enum class DiffCategory {
  NotConfigured,
  ConfigOnly,
  ModeDiffers,
  kCount,
};

inline constexpr platform::WordTable<DiffCategory> kDiffCategoryWords{{{
    {DiffCategory::NotConfigured, "not-configured"},
    {DiffCategory::ConfigOnly, "config-only"},
    {DiffCategory::ModeDiffers, "mode-differs"},
}}};

/// The word of `c` ("not-configured", ...).
constexpr std::string_view word(DiffCategory c) { return kDiffCategoryWords.word(c); }
std::ostream& operator<<(std::ostream& os, DiffCategory c);

/// One drift row between `.vestak.yml` and the catalogue.
struct DiffResult {
  std::string Path;
  DiffCategory Category = DiffCategory::NotConfigured;
  std::string Detail;

  bool operator==(const DiffResult&) const = default;
};

/// The community-health files of the catalogue and LICENSE (and README.md
/// when it is missing), sorted.
std::vector<HealthResult> CheckHealth(const std::string& projectDir);

/// The drift of the configuration's swatch entries from `registry`, among
/// the paths that apply under the configured languages.
std::vector<DiffResult> CheckConfigDiff(const config::Config& cfg, const std::vector<swatch::Swatch>& registry);

/// The social preview image at `path` ("pages/og.png" when blank): no row
/// when it or a parent is missing, else one row. `root` may be absent.
std::vector<HealthResult> CheckSocialOG(const platform::RootFS* root, const std::string& path);

/// Missing rows, then warnings, then present ones, each group by path.
std::vector<HealthResult> SortHealthResults(std::vector<HealthResult> rows);

/// The plain report: one row per health and drift row, then the hint when
/// there is no `.vestak.yml`.
std::string FormatOutput(const std::vector<HealthResult>& health, const std::vector<DiffResult>& drift,
                         bool configExists);

/// Whether the text holds a bracketed or braced template placeholder that
/// is not part of a Markdown link.
bool hasUnresolvedPlaceholders(std::string_view text);

}  // namespace vestak::measure
