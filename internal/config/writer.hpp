#pragma once
// The configuration writer: renders a Config into `.vestak.yml` in the
// tool's fixed layout and replaces the file atomically (a sibling
// temporary file, written, flushed and renamed over the old one).

#include <functional>
#include <string>
#include <string_view>

#include "internal/config/config.hpp"
#include "internal/files/atomic_write.hpp"
#include "internal/platform/error.hpp"
#include "internal/platform/rootfs.hpp"

namespace vestak::config {

/// Seams of a write. A hook that returns an error fails the write at that
/// point, and the temporary file is cleaned up as after any failure.
struct WriteOptions {
  /// Runs once the temporary file exists, before the text goes into it.
  std::function<Error(const platform::RootFS& root, std::string_view temporaryName)> afterTemporaryCreated;
  /// Removes first the temporaries that a killed write left beside
  /// `.vestak.yml` (the runs that write it ask for this).
  bool removeLeftovers = false;
};

/// The text of `.vestak.yml` for the configuration: the header line
/// "# <verb> by vestak on <date>", then the sections in their fixed order.
/// Fails (before anything is written) on a value that cannot be encoded.
Result<std::string> RenderConfig(const Config& cfg, std::string_view date, std::string_view verb);

/// Today's local date as the header line gives it ("2026-12-27").
std::string TodayDate();

/// Renders the configuration and replaces `.vestak.yml` in the project
/// directory with it. The new file keeps the permission bits of the old
/// one (0644 when there was none); a symbolic link at `.vestak.yml` is
/// refused. On failure the old file is untouched and no temporary file is
/// left behind (unless removing it failed too, which the error then says).
Error Write(const std::string& projectDir, const Config& cfg, std::string_view date, std::string_view verb,
            const WriteOptions& options = {});

/// The replacement step of Write for an already rendered text.
Error WriteConfigText(const std::string& projectDir, std::string_view text, const WriteOptions& options = {});

/// Removes the temporary files beside `.vestak.yml` that a killed write
/// left (nothing else), for a run that does not rewrite the file.
Error RemoveConfigLeftovers(const std::string& projectDir);

/// The prefix of every temporary file a write creates beside `.vestak.yml`.
inline const std::string kTemporaryConfigPrefix = files::temporaryPrefix(kConfigFile);

}  // namespace vestak::config
