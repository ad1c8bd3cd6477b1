#pragma once
// The local-only refresh: a few owned files brought up to date from
// `.vestak.yml` without network access, repository context or token.
// Every requested file is inspected and rendered before any is written,
// and each one is checked again right before it is replaced, so that a
// concurrent edit is never overwritten.
//
// The refresh knows no destination of its own: the caller hands in, per
// supported path, how its new bytes are rendered (stage/refresh_parts.hpp),
// and how any destination is inspected.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "internal/config/config.hpp"
#include "internal/files/atomic_write.hpp"
#include "internal/platform/error.hpp"
#include "internal/platform/rootfs.hpp"
#include "internal/stage/refresh_parts.hpp"

namespace vestak::localrefresh {

/// The requested paths that were rewritten, in request order, and the
/// error; after a failure part-way the paths already rewritten.
using LocalRefreshResult = Partial<std::vector<std::string>>;

/// What the refresh is built from.
struct parts {
  /// The supported paths.
  std::vector<stage::refreshDestination> Destinations;
  /// Refuses a configuration the refresh must not render from (may be
  /// absent).
  std::function<Error(const config::Config& cfg)> ValidateConfig;
  /// Inspects the entry `name` (one component) in its open parent, reading
  /// a regular file's bytes.
  std::function<Result<stage::refreshedEntry>(const platform::RootFS& parent, std::string_view name)> Inspect;
  /// The text that speaks of an inspection failure (may be absent: the
  /// error's message).
  std::function<std::string(const Error& err)> InspectionCause;
};

/// An inspection failure of one destination: "inspecting local-only
/// destination %q: <cause>", the cause as the parts word it; the failure
/// itself stays matchable.
class localInspectionError : public ErrorNode {
 public:
  localInspectionError(std::string name, Error err, std::string cause)
      : name_(std::move(name)), err_(std::move(err)), cause_(std::move(cause)) {}
  std::string Message() const override;
  std::vector<Error> Causes() const override { return {err_}; }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  Error err_;
  std::string cause_;
};

/// Refreshes the requested owned files of the project at `projectDir`.
/// `cfg` may be absent (an error). The write callbacks `writeHooks` are
/// each given the file's last path element; the re-check runs after
/// `beforeRename`.
LocalRefreshResult Apply(const parts& with, const config::Config* cfg, const std::string& projectDir,
                         const std::vector<std::string>& paths, const files::publishHooks& writeHooks = {});

}  // namespace vestak::localrefresh
