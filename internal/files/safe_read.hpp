#pragma once
// Careful reads of files that belong to the user: one small regular file
// below a directory, reached without following a link at any component,
// and refused when it changed while it was read. Instead of an error the
// read gives a short lower-case reason that callers put into a sentence.
// Also the strict JSON reader of inspected files (nesting limit,
// duplicate keys refused).

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "internal/platform/error.hpp"
#include "internal/platform/rootfs.hpp"

namespace vestak::files {

/// The largest file an inspection reads.
inline constexpr uint64_t kInspectionLimit = 1048576;
/// The deepest JSON value an inspection accepts (the root is at depth 0).
inline constexpr int kInspectionJSONDepth = 64;

/// The content of a file, or the reason it could not be read safely.
/// Exactly one is meaningful: an empty reason means the content is the
/// whole file.
struct inspectedFile {
  std::string content;
  std::string reason;
};

/// Reads `path` ("/"-separated, local and clean) below `dir`: no link is
/// followed at any component, at most 1 MiB, and the file was a regular
/// file from the first check to the last and did not change meanwhile.
inspectedFile readInspectedFile(const std::string& dir, std::string_view path);

/// An inspection target that is not a regular file reached through real
/// directories: "unsafe managed inspection target".
class ErrUnsafeInspectionTarget : public ErrorNode {
 public:
  std::string Message() const override;
};

/// Opens the regular file at `path` below `root`: every component before
/// the last a real directory, the last a regular file, none a link, and
/// the returned file the very file that was examined. Every refusal of its
/// own is an ErrUnsafeInspectionTarget.
Result<platform::File> openInspectedFile(const platform::RootFS& root, std::string_view path);

/// Parses exactly one JSON value from `bytes` (nothing but white space may
/// follow): object keys unique ("duplicate JSON key"), no value nested
/// deeper than 64 levels below the root ("JSON nesting exceeds inspection
/// limit"); the parser's own errors otherwise. Arrays come back empty.
Result<nlohmann::json> readInspectedJSON(std::string_view bytes);

}  // namespace vestak::files
