#pragma once
// The local-only refresh: a few owned files brought up to date from
// `.vestak.yml` without network access, repository context or token.
// Every requested file is inspected and rendered before any is written,
// and each one is checked again right before it is replaced, so that a
// concurrent edit is never overwritten.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "internal/config/config.hpp"
#include "internal/files/atomic_write.hpp"
#include "internal/platform/error.hpp"

namespace vestak::alter {

/// The requested paths that were rewritten, in request order, and the
/// error; after a failure part-way the paths already rewritten.
using LocalRefreshResult = Partial<std::vector<std::string>>;

/// An inspection failure of one destination. Its text is "inspecting
/// local-only destination %q: <cause>", where a Dependabot conflict's
/// reason speaks of the managed destination; the cause stays matchable.
class localInspectionError : public ErrorNode {
 public:
  localInspectionError(std::string name, Error err) : name_(std::move(name)), err_(std::move(err)) {}
  std::string Message() const override;
  std::vector<Error> Causes() const override { return {err_}; }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  Error err_;
};

/// Renders one owned fragment ("just/vestak.just", "nix/hooks/go.nix") for
/// the configuration: its bytes, or none when the configuration does not
/// enable it.
using localManagedRenderFunc =
    std::function<Result<std::optional<std::string>>(const config::Config& cfg, const std::string& path)>;

/// The owned-fragment renderer of the refresh: the selection of the
/// fragment for the configuration, rendered alone without a project root,
/// owner or repository.
Result<std::optional<std::string>> renderLocalManagedFragment(const config::Config& cfg, const std::string& path);

/// Refreshes the requested owned files. `cfg` may be absent (an error).
LocalRefreshResult ApplyLocal(const config::Config* cfg, const std::string& projectDir,
                              const std::vector<std::string>& paths);

/// ApplyLocal with the owned fragments rendered by `render` and the write
/// callbacks `writeHooks` (each given the file's last path element; the
/// re-check runs after `beforeRename`).
LocalRefreshResult applyLocalWithRenderer(const config::Config* cfg, const std::string& projectDir,
                                          const std::vector<std::string>& paths,
                                          const localManagedRenderFunc& render,
                                          const files::publishHooks& writeHooks);

}  // namespace vestak::alter
