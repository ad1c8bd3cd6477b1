#pragma once
// The swatch stage: every active entry of `swatches` written by its
// alteration mode, with placeholders filled, and the root `.gitignore`,
// which is only ever created (through a protected create) and otherwise
// preserved.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "internal/config/config.hpp"
#include "internal/files/atomic_write.hpp"
#include "internal/platform/error.hpp"
#include "internal/platform/rootfs.hpp"
#include "internal/projecttree/user_backups.hpp"
#include "internal/stage/results.hpp"
#include "internal/stage/run_mode.hpp"

namespace vestak::projecttree {

/// The values that fill swatch placeholders, and the pre-rendered Go
/// swatches by project path.
struct TokenContext {
  std::string Username;
  /// The repository's GitHub host; empty: github.com.
  std::string Host;
  std::string Owner;
  std::string Repo;
  /// Used for the Go swatches only when GoSwatches is absent.
  std::string DefaultBranch;
  std::optional<std::map<std::string, std::string>> GoSwatches;

  /// The swatch content with its placeholders filled.
  std::string Substitute(std::string_view content, std::string_view path) const;
  /// Whether the swatch at `path` holds a placeholder that only the
  /// repository can fill, and no repository is known.
  bool WaitsForRepository(std::string_view path) const;
};

/// One row per handled entry, in the order of `swatches`. `tokens` may be
/// absent (an empty context is used); paths in `reserved` are left to
/// their own stages. On failure the rows of the entries handled before it
/// come back with the error, so that the report shows what was written.
/// Files about to be replaced are first offered to `backups` (may be null).
stage::RowsResult<stage::SwatchResult> processSwatches(const config::Config* cfg, const std::string& projectDir,
                                                       stage::ApplyMode mode, const TokenContext* tokens,
                                                       const std::set<std::string>& reserved,
                                                       userBackups* backups = nullptr);

/// The path of the root `.gitignore`.
inline constexpr std::string_view kIgnoreRootPath = ".gitignore";

/// Checks the root `.gitignore` destination when that swatch is active
/// and not "never", so that an unusable one stops a run before anything
/// is written.
Error preflightIgnoreRoot(const config::Config* cfg, const std::string& projectDir);

/// Whether something stands at the root `.gitignore` (a regular file or
/// a link). A directory or another kind of file is an error.
Result<bool> checkIgnoreRoot(const platform::RootFS& root);

/// The root `.gitignore`: preserved when present, in every run mode;
/// when missing created in the apply modes through a create-only managed
/// write (`hooks` may be null).
Result<stage::SwatchResult> processIgnoreRoot(const platform::RootFS& root, std::string_view path,
                                              swatch::AlterationMode alteration, std::string_view content,
                                              stage::ApplyMode mode, const files::publishHooks* hooks);

}  // namespace vestak::projecttree
