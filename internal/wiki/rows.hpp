#pragma once
// The result rows of the wiki package, in the engine's words; the
// engine's stage files turn them into its own rows.

#include <string>

namespace vestak::wiki {

/// One outcome for one file: "would copy", "would overwrite", "no change",
/// "would remove" or "skipped" with a reason.
struct FileRow {
  std::string Path;
  std::string Category;
  std::string Reason;
  bool operator==(const FileRow&) const = default;
};

}  // namespace vestak::wiki
