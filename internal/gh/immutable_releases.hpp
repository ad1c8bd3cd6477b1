#pragma once
// Immutable releases of a repository: the live switch with whether an owner
// enforces it, and the switch itself.

#include <optional>
#include <string>

#include "internal/gh/client.hpp"
#include "internal/platform/error.hpp"

namespace vestak::gh {

/// The live state; both flags are present after a successful read.
struct ImmutableReleasesState {
  std::optional<bool> Enabled;
  /// While true, the feature is never switched off.
  std::optional<bool> EnforcedByOwner;

  bool operator==(const ImmutableReleasesState&) const = default;
};

/// GitHub answers 404 while the feature is off; that answer counts as off
/// only once the token is shown to administer the repository. Refusals
/// come back classified (a 403 or an unproved 404 as ErrInsufficientScope).
Result<ImmutableReleasesState> ReadImmutableReleases(RESTClient& client, const std::string& owner,
                                                     const std::string& repo);

/// PUT for on, DELETE for off; a failure reads "setting immutable
/// releases: ..." with the classified cause inside.
Error ApplyImmutableReleases(RESTClient& client, const std::string& owner, const std::string& repo, bool on);

}  // namespace vestak::gh
