#pragma once
// The plan of a file the run owns outright (the managed Pages, wiki and
// social workflows): whether its first line marks it as the run's, whether
// an existing owned file already holds what its alteration mode allows,
// and the row that says what the run will do with it. Writes nothing.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "internal/platform/error.hpp"
#include "internal/platform/rootfs.hpp"
#include "internal/stage/results.hpp"
#include "internal/stage/run_mode.hpp"
#include "internal/swatch/registry.hpp"

namespace vestak::stage {

/// The words every ownership marker line begins with.
inline constexpr std::string_view kOwnershipMarkerPrefix = "# Managed by Vestak: ";

/// Whether `content` begins with the line `marker`, ended by LF or CR LF.
bool HasOwnershipMarker(std::string_view content, std::string_view marker);

/// Whether two YAML texts decode to the same values: key order, comments,
/// quoting and layout aside, numbers by value (`1.0` and `1.00` agree).
/// Either failing to decode is an error.
Result<bool> SameYAMLValues(std::string_view a, std::string_view b);

/// What a feature asks of its owned file.
struct OwnedFileRequest {
  /// Project-relative, with forward slashes.
  std::string Path;
  /// The subject of every message, such as "pages workflow".
  std::string Name;
  /// The first line of an owned file (without its line end).
  std::string Marker;
  /// The feature is on; off, an owned file is removed and a missing one
  /// gets no row.
  bool Enabled = true;
  swatch::AlterationMode Alteration = swatch::AlterationMode::Always;
  ApplyMode Mode = ApplyMode::ModePreview;
  /// The rendering. Absent, only ownership is decided: an owned file is
  /// planned "would copy" until the rendering is known.
  std::optional<std::string> Content;
  /// What a kept file must match, for the incompatibility message
  /// ("the default branch").
  std::string Compatibility;
  /// The incompatibility message names the mode also when a kept file does
  /// not decode as YAML; otherwise only a decoded file that differs does.
  bool ModeWhenUndecodable = false;
  /// The reason of the "skipped" row of an unowned file while the feature
  /// is off.
  std::string UnownedReason;
  /// The largest file read.
  uint64_t ReadLimit = 16 << 20;
};

/// What is at the path of an owned file.
struct OwnedFileState {
  enum class Kind : uint8_t { missing, regular, other };
  Kind kind = Kind::missing;
  /// The bytes of a regular file.
  std::string Content;
};

/// The row for `request` on `state`, or none (the feature is off and the
/// file missing). Refuses a file that is not regular, an unowned file while
/// the feature is on, a missing file under mode never, and a kept file
/// (mode never, or first-fit outside a recut run) whose values differ from
/// the rendering.
Result<std::optional<SwatchResult>> DecideOwnedFile(const OwnedFileRequest& request, const OwnedFileState& state);

/// Checks the parents of `request.Path` below `root` and reads what is
/// there (a regular file up to the read limit), then decides.
Result<std::optional<SwatchResult>> PlanOwnedFile(const platform::RootFS& root, const OwnedFileRequest& request);

}  // namespace vestak::stage
