/*
 * Reads and writes one repository's immutable releases switch over REST. A successful read must
 * carry both flags. A 404 is ambiguous, so it leads to two more reads that must prove admin access
 * before the feature is reported as off. A write is a single PUT or DELETE without a body. Request
 * failures go through boundedHTTPError and are then classified against the operation they belong
 * to.
 */
#include "internal/gh/immutable_releases.hpp"

#include <nlohmann/json.hpp>

#include "internal/gh/errors.hpp"
#include "internal/gh/operations.hpp"

namespace vestak::gh {

namespace {

// A missing member, a null or another type gives nullopt instead of false, so callers can tell
// "off" from "not stated". The string "true" counts as not stated.
std::optional<bool> flagOf(const nlohmann::json& obj, const char* key) {
  if (!obj.is_object()) return std::nullopt;
  auto it = obj.find(key);
  if (it == obj.end() || !it->is_boolean()) return std::nullopt;
  return it->get<bool>();
}

/// Whether the token administers the repository: the repository answer
/// says so and the workflow permissions, which need admin access, can be
/// read. A failure of either read comes back classified.
Result<bool> adminAccessProven(RESTClient& client, const std::string& owner, const std::string& repo,
                               const Operation& op) {
  nlohmann::json answer;
  if (Error err = boundedHTTPError(client.Do("GET", RepoPath(owner, repo), std::nullopt, &answer))) {
    return classifyHTTPError(err, op);
  }
  const nlohmann::json* permissions =
      answer.is_object() && answer.contains("permissions") ? &answer["permissions"] : nullptr;
  // An absent admin flag is unequal to true as well, so it ends here as not proven, which is a
  // plain false and no error.
  if (!permissions || flagOf(*permissions, "admin") != true) return false;
  if (Error err = boundedHTTPError(
          client.Do("GET", RepoPath(owner, repo, "/actions/permissions/workflow"), std::nullopt, nullptr))) {
    return classifyHTTPError(err, op);
  }
  return true;
}

}  // namespace

Result<ImmutableReleasesState> ReadImmutableReleases(RESTClient& client, const std::string& owner,
                                                     const std::string& repo) {
  const Operation op = Op(OperationKind::kFetchImmutableReleases);
  nlohmann::json answer;
  Error err = boundedHTTPError(client.Do("GET", RepoPath(owner, repo, "/immutable-releases"), std::nullopt, &answer));
  if (!err) {
    ImmutableReleasesState state{flagOf(answer, "enabled"), flagOf(answer, "enforced_by_owner")};
    // Tests presence, not value: two flags that are both false pass, while an answer holding only
    // "enabled" is an error.
    if (!state.Enabled || !state.EnforcedByOwner) {
      return Error::New("immutable releases response is missing enabled or enforced_by_owner");
    }
    return state;
  }
  const HTTPError* http = err.As<HTTPError>();
  if (http && http->status_code == 404) {
    auto admin = adminAccessProven(client, owner, repo, op);
    if (!admin.ok()) return admin.error();
    // Without proof control falls through, and the original 404 is classified instead of anything
    // the later reads answered.
    if (*admin) return ImmutableReleasesState{false, false};
  }
  return classifyHTTPError(err, op);
}

Error ApplyImmutableReleases(RESTClient& client, const std::string& owner, const std::string& repo, bool on) {
  Error err = boundedHTTPError(
      client.Do(on ? "PUT" : "DELETE", RepoPath(owner, repo, "/immutable-releases"), std::nullopt, nullptr));
  if (!err) return Error();
  return Error::Wrap("setting immutable releases: ",
                     classifyHTTPError(err, SecurityFeatureOp(OperationKind::kSetImmutableReleases, on)));
}

}  // namespace vestak::gh
