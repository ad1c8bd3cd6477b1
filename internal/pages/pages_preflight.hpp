#pragma once
// The Pages preflight: the run's Pages plan completed with the repository,
// and the refusals a token or repository can cause turned into skip rows
// before anything is written.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "internal/config/config.hpp"
#include "internal/pages/pages_preparation.hpp"
#include "internal/pages/pages_results.hpp"
#include "internal/platform/error.hpp"

namespace vestak::pages {

/// The public GitHub web host of every repository address the Pages steps
/// write and compare.
inline constexpr std::string_view kPublicGitHubHost = "github.com";

/// What the preflight found, kept for the rest of the run.
struct pagesRun {
  /// The run's Pages plan (shared, not copied).
  std::shared_ptr<pagesPreparation> prepared;
  /// The skip rows of a refused preflight or stage: not empty means Pages
  /// is skipped for this run.
  std::vector<RepoSettingResult> skipped;
  /// The repository's default branch as the preflight read it; absent
  /// when it read no repository facts.
  std::optional<std::string> repositoryDefaultBranch;
};

/// The skip row of a run without a repository context.
RepoSettingResult pagesNoRepositoryResult();

/// None without a preparation. Without a repository context the run holds
/// the one skip row.
Result<std::shared_ptr<pagesRun>> preflightPages(const config::Config& cfg, const std::string& projectDir,
                                                 ApplyMode mode, const std::shared_ptr<pagesPreparation>& preparation,
                                                 const RepoTarget& target);

}  // namespace vestak::pages
