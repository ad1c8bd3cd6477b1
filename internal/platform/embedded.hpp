#pragma once
// The catalogue compiled into the binary: every file under swatches/, read
// by its exact path ("swatches/.editorconfig").

#include <optional>
#include <span>
#include <string_view>

namespace vestak::platform {

struct EmbeddedEntry {
  std::string_view path;
  std::string_view data;
};

/// Every embedded file, sorted by path (byte order).
std::span<const EmbeddedEntry> EmbeddedEntries();
/// The bytes of one embedded file, or nothing when no file has that path.
std::optional<std::string_view> ReadEmbedded(std::string_view path);

}  // namespace vestak::platform
