#pragma once
// Discovery of a Go project's releasable main packages, from the project
// directory alone: the module path of the root go.mod, every eligible Go
// file of the tree (vendored, test-data, hidden and underscore directories
// and nested modules left out), and the build constraints of the four
// release targets. Every read is bounded.

#include <cstdint>
#include <string>
#include <vector>

#include "internal/platform/error.hpp"

namespace vestak::goproject {

/// One releasable main package.
struct Build {
  /// The release identifier; equal to Binary.
  std::string ID;
  std::string Binary;
  /// "." for the module root, else "./" and the slash-separated directory.
  std::string Main;

  bool operator==(const Build&) const = default;
};

/// Limits of one discovery.
inline constexpr uint64_t kMaxWalkEntries = 100000;
inline constexpr uint64_t kMaxSourceBytes = 64ull << 20;
inline constexpr uint64_t kMaxFileBytes = 1ull << 20;

/// The releasable main packages of the project at `projectDir`, sorted by
/// directory ("." first). Refuses a project that a generated release
/// configuration cannot build: cgo, a package without exactly one `main`
/// for some target, mixed package names, a `main` with type parameters,
/// parameters or results, a name from which no binary name can be made,
/// and a directory name that cannot be written into the configuration.
Result<std::vector<Build>> Discover(const std::string& projectDir);

/// The module path of go.mod text (its first "module" line, unquoted,
/// without a major-version suffix such as "/v2").
Result<std::string> modulePath(std::string_view gomod);

/// The binary name made from a directory's last element: every character
/// but an ASCII letter, digit, "-" or "_" becomes "-"; empty when only
/// "-" and "_" remain.
std::string binaryName(std::string_view base);

}  // namespace vestak::goproject
