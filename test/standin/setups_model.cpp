/*
 * Answers the code scanning, code quality and immutable release operations from the state in
 * RepoModel::settings. ServeSetups picks the branch by operation id, and part() hands it a
 * reference into the model, so what a PATCH or a switch writes is what the next read returns. An
 * id it does not know yields nullopt, leaving the request to the caller.
 */
#include "test/standin/setups_model.hpp"

namespace vestak::standin {

namespace {

/// The model's part for `key`, filled from the defaults when missing.
nlohmann::json& part(RepoModel& m, const char* key) {
  // Two separate gaps are filled: settings that are no object at all, and settings seeded without
  // this key. Even a plain read therefore stores the default in the model.
  if (!m.settings.is_object()) m.settings = DefaultRepoSettingsState();
  if (!m.settings.contains(key)) m.settings[key] = DefaultSetupsState()[key];
  return m.settings[key];
}

/// Takes the writable members of a setup PATCH; GitHub answers 202 with
/// the run it queued when the setup becomes configured, else 200.
ModelAnswer patchSetup(nlohmann::json& setup, const nlohmann::json& body, const char* runPath) {
  if (body.is_object()) {
    // Other members of the body are ignored, and members not sent keep their value.
    for (const char* key : {"state", "query_suite", "threat_model", "languages"}) {
      if (body.contains(key)) setup[key] = body[key];
    }
  }
  setup["updated_at"] = "2026-01-01T00:00:00Z";
  // The state after the merge decides, so changing only the languages of a configured setup also
  // answers 202.
  if (setup.value("state", "") == "configured") {
    return ModelAnswer{202, nlohmann::json{{"run_id", 42}, {"run_url", std::string(runPath) + "/42"}}.dump()};
  }
  return ModelAnswer{200, "{}"};
}

}  // namespace

nlohmann::json DefaultSetupsState() {
  return {
      {"code_scanning_setup",
       {{"state", "not-configured"}, {"languages", nlohmann::json::array()}, {"query_suite", "default"},
        {"updated_at", nullptr}, {"schedule", nullptr}}},
      {"code_quality_setup", {{"state", "not-configured"}, {"languages", nlohmann::json::array()}}},
      {"immutable_releases", {{"enabled", false}, {"enforced_by_owner", false}}},
  };
}

std::optional<ModelAnswer> ServeSetups(const std::string& id, const nlohmann::json& body, RepoModel& m) {
  if (id == "code-scanning/get-default-setup") return ModelAnswer{200, part(m, "code_scanning_setup").dump()};
  if (id == "code-scanning/update-default-setup") {
    return patchSetup(part(m, "code_scanning_setup"), body, "https://api.github.com/repos/o/r/actions/runs");
  }
  if (id == "code-quality/get-setup") return ModelAnswer{200, part(m, "code_quality_setup").dump()};
  if (id == "code-quality/update-setup") {
    return patchSetup(part(m, "code_quality_setup"), body, "https://api.github.com/repos/o/r/actions/runs");
  }
  if (id == "repos/check-immutable-releases") {
    nlohmann::json& state = part(m, "immutable_releases");
    // GitHub answers 404 while the feature is off.
    if (!state.value("enabled", false)) return ModelAnswer{404, MessageBody("Not Found")};
    return ModelAnswer{200, state.dump()};
  }
  if (id == "repos/enable-immutable-releases" || id == "repos/disable-immutable-releases") {
    // The comparison gives true for the enable operation and false for the disable one. Repeating
    // either is harmless and answers 204 again.
    part(m, "immutable_releases")["enabled"] = id == "repos/enable-immutable-releases";
    return ModelAnswer{204, ""};
  }
  return std::nullopt;
}

}  // namespace vestak::standin
