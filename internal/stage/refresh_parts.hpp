#pragma once
// The parts a local-only refresh is built from, made by the packages that
// own the refreshed files: what an inspection of a destination found, and
// how a destination's new bytes follow from the configuration alone.

#include <functional>
#include <optional>
#include <string>

#include "internal/config/config.hpp"
#include "internal/platform/error.hpp"
#include "internal/platform/rootfs.hpp"

namespace vestak::stage {

/// What an inspection found at one destination.
struct refreshedEntry {
  /// The bytes of a regular file; none for a missing entry or any other
  /// kind.
  std::optional<std::string> Content;
  /// The status of the entry without following links; none when missing.
  std::optional<platform::FileInfo> Identity;
};

/// The new bytes of one destination, and what must still hold right
/// before they replace the file.
struct refreshRendering {
  std::string Content;
  /// Re-checks, through the project root, whatever the bytes were rendered
  /// from (may be absent).
  std::function<Error(const platform::RootFS& root)> Recheck;
};

/// One path a local-only refresh supports.
struct refreshDestination {
  /// The project-relative path, as it must be requested.
  std::string Path;
  /// Whether the configuration asks for the file at all, answered before
  /// the disk is looked at (may be absent: the rendering decides).
  std::function<bool(const config::Config& cfg)> Requested;
  /// The new bytes for the configuration, or none when it does not enable
  /// the file.
  std::function<Result<std::optional<refreshRendering>>(const config::Config& cfg, const std::string& projectDir)>
      Render;
};

}  // namespace vestak::stage
