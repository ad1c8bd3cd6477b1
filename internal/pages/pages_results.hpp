#pragma once
// The words the Pages steps share with the alteration run that calls them:
// the run mode, the file and setting rows with their categories, and the
// repository a run works on. The run maps them onto its own report rows.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "internal/gh/client.hpp"
#include "internal/gh/operations.hpp"
#include "internal/platform/error.hpp"
#include "internal/platform/writer.hpp"

namespace vestak::pages {

/// How a run treats the project: 0 preview (`baste`), 1 apply (`alter`),
/// 2 apply with recut (`alter --recut`).
enum class ApplyMode : int {
  ModePreview = 0,
  ModeApply = 1,
  ModeRecut = 2,
};

/// True for the apply modes.
inline bool ShouldWrite(ApplyMode mode) { return mode == ApplyMode::ModeApply || mode == ApplyMode::ModeRecut; }

inline constexpr std::string_view kWouldCopy = "would copy";
inline constexpr std::string_view kWouldOverwrite = "would overwrite";
inline constexpr std::string_view kNoChange = "no change";
inline constexpr std::string_view kSkipped = "skipped";
inline constexpr std::string_view kReasonModeNever = "mode never";
inline constexpr std::string_view kReasonFirstFitExists = "first-fit, exists";

inline constexpr std::string_view kWouldSet = "would set";
inline constexpr std::string_view kWouldSkip = "would skip";
inline constexpr std::string_view kWouldSkipScope = "would skip (insufficient scope)";
inline constexpr std::string_view kTokenMissingScope = "token missing required scope";

/// One outcome for one file of the working tree (project-relative path,
/// forward slashes).
struct SwatchResult {
  std::string Path;
  std::string Category;
  std::string Reason;

  bool operator==(const SwatchResult&) const = default;
};

/// One outcome for one Pages setting or remote step.
struct RepoSettingResult {
  /// "pages", or empty for the repository's own homepage.
  std::string Section;
  std::string Field;
  std::string Category;
  std::string Value;
  std::string Before;
  std::string Annotation;
  gh::Operation Operation;

  bool operator==(const RepoSettingResult&) const = default;
};

/// The file rows a step returns beside its error; a failing step may still
/// return the rows that stand.
struct FileRows {
  std::vector<SwatchResult> rows;
  Error err;
};

/// The repository a run works on.
struct RepoTarget {
  std::shared_ptr<gh::RESTClient> Client;
  /// The host of the repository context; empty for the default host.
  std::string Host;
  std::string Owner;
  std::string Repo;
  /// Whether the project has a GitHub repository context at all.
  bool Found = false;
  /// The warning writer of the run (not owned); may be absent.
  platform::Writer* Stderr = nullptr;

  /// Stderr, or a writer that discards everything.
  platform::Writer& stderr() const;
  /// False when there is a repository context; otherwise writes the
  /// no-remote notice for `displayName` and returns true.
  bool missingRepo(std::string_view displayName) const;
};

}  // namespace vestak::pages
