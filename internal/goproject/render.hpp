#pragma once
// The swatches that depend on facts of a Go project: the Dependabot file
// (Go modules updated or not), the release configuration (its builds,
// container images, package ids and metadata) and the build workflow (the
// cgo setting and the default branch's filter). No disk access: the facts
// come from the caller.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "internal/goproject/discover.hpp"
#include "internal/platform/error.hpp"

namespace vestak::goproject {

inline constexpr std::string_view kDependabotPath = ".github/dependabot.yml";
inline constexpr std::string_view kReleaseConfigPath = ".goreleaser.yaml";
inline constexpr std::string_view kBuildWorkflowPath = ".github/workflows/build-go.yml";
inline constexpr std::string_view kLinterConfigPath = ".golangci.yml";
inline constexpr std::string_view kDockerfilePath = "Dockerfile";

/// The host of GitHub's container registry that release images go to.
inline constexpr std::string_view kContainerRegistryHost = "ghcr.io";

/// The Go facts of one rendering.
struct RenderFacts {
  /// `languages.go` is present, and its value.
  bool goDeclared = false;
  bool goEnabled = false;
  /// Absent: the build workflow's environment stays as it is; present:
  /// `CGO_ENABLED` "1" or "0" in the jobs that compile.
  std::optional<bool> cgo;
  /// The repository's default branch; empty before it has been read (the
  /// workflow then runs on every branch with a guard on push jobs).
  std::string defaultBranch;
  /// The release configuration's main packages, description and licence.
  std::vector<Build> builds;
  std::string description;
  std::string licence;
  /// The repository's GitHub host, in the images' source label; empty:
  /// github.com.
  std::string host;
};

/// The final bytes of the catalogue swatch at `path`; every path but the
/// three Go-dependent ones comes back as the catalogue holds it.
Result<std::string> Render(std::string_view path, const RenderFacts& facts);

/// The release configuration's package metadata lines (description, then
/// licence; none for empty values or the licence "none").
Result<std::string> packageMetadata(std::string_view description, std::string_view licence);

/// The build workflow with `CGO_ENABLED` set in the jobs lint-code,
/// coverage, test and security.
Result<std::string> renderGoWorkflowCGO(std::string_view workflow, bool cgo);

}  // namespace vestak::goproject
