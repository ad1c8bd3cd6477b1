#pragma once
// The steps every swatch file takes: its destination checked (parents that
// are real directories, a link there treated as a missing file), a missing
// file copied, and a first-fit file that exists left as it is.

#include <string_view>

#include "internal/files/rooted_files.hpp"
#include "internal/platform/error.hpp"
#include "internal/platform/rootfs.hpp"
#include "internal/stage/results.hpp"

namespace vestak::stage {

/// The label that opens every message about a swatch's parents.
inline constexpr std::string_view kSwatchParentLabel = "swatch parent";

/// Whether a regular file stands at the swatch destination `path`, after
/// its parents were checked; a link there is removed when `write` is set.
Result<bool> checkSwatchDestination(const platform::RootFS& root, std::string_view path, bool write);

/// Writes `content` to `path` when `write` is set; returns the row
/// {path, category, no reason}.
Result<SwatchResult> writeSwatch(const platform::RootFS& root, std::string_view path, std::string_view content,
                                 bool write, SwatchCategory category);

/// A first-fit swatch whose destination was checked (`present`): a missing
/// file is copied; an existing one is kept, and a temporary a killed run
/// left beside it is removed when `write` is set.
Result<SwatchResult> firstFitSwatch(const platform::RootFS& root, std::string_view path, std::string_view content,
                                    bool present, bool write);

/// checkSwatchDestination, then firstFitSwatch.
Result<SwatchResult> processFirstFitSwatch(const platform::RootFS& root, std::string_view path,
                                           std::string_view content, bool write);

}  // namespace vestak::stage
