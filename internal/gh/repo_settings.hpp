#pragma once
// The general settings of a repository: the read of every key of the
// `repository` section (the repository record, the workflow permissions,
// the three security switches, the secret scanning states and the topics)
// and the write of a record of changed keys.
//
// Refusals for token scope never fail a read or a write: a read returns
// them as warnings (ErrInsufficientScope values whose operation kind names
// the part that is missing from the record: 7, 9, 10, 11 or 17), a write as
// skipped operations. Everything else fails with the step's context.

#include <set>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "internal/gh/client.hpp"
#include "internal/gh/operations.hpp"
#include "internal/model/settings.hpp"
#include "internal/platform/error.hpp"

namespace vestak::gh {

/// Only `description` and `homepage` are set (empty texts included).
/// Fails with "fetching repo metadata: ...".
Result<model::RepositorySettings> ReadRepoMetadata(RESTClient& client, const std::string& owner,
                                                   const std::string& repo);

/// The live settings and the parts GitHub withheld for lack of scope.
struct RepoSettingsRead {
  model::RepositorySettings settings;
  /// ErrInsufficientScope values, in the order they arose.
  std::vector<Error> warnings;
};

/// Reads every key it can. A failure of the repository read itself (any
/// status) is "fetching repo settings: ..."; a failure of another part that
/// is not a scope refusal ends the read with that part's context.
Result<RepoSettingsRead> ReadRepoSettings(RESTClient& client, const std::string& owner, const std::string& repo);

/// Writes the keys set in `changed`: one PATCH of the repository for the
/// plain and secret scanning keys, then private vulnerability reporting,
/// vulnerability alerts and automated security fixes (fixes off before
/// alerts, alerts on before fixes; `live` decides what is already off),
/// the workflow permissions and the topics. Scope refusals land in the
/// result's skipped list, and steps that depend on a refused one are
/// skipped with its error and never sent. The first other failure ends
/// the call; steps already sent stay sent.
Result<ApplyResult> ApplyRepoSettings(RESTClient& client, const std::string& owner, const std::string& repo,
                                      const model::RepositorySettings& changed,
                                      const model::RepositorySettings& live);

/// The nine keys that the repository PATCH leaves to other requests.
const std::set<std::string>& excludedSettingKeys();

/// The PATCH payload of a changed record: every set key outside the
/// excluded set, and `security_and_analysis` with a `{"status": ...}`
/// member per set secret scanning key. Keys come out in sorted order.
nlohmann::json buildSettingsPayload(const model::RepositorySettings& changed);

}  // namespace vestak::gh
