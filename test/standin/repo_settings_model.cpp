/*
 * Answers the settings and topics requests of a repository by operation id, returning nothing for
 * an id it does not know. The switches and workflow permissions are kept in one JSON object that
 * is filled with defaults on first use, while topics are read from and written to the repository
 * record. Alerts and automated fixes depend on each other, so their order matters: alerts have to
 * be on before fixes can be enabled.
 */
#include "test/standin/repo_settings_model.hpp"

#include <cctype>

namespace vestak::standin {

namespace {

// Returns a reference into the model, not a copy, so the changes made through it last beyond the
// request.
nlohmann::json& settingsState(RepoModel& m) {
  if (!m.settings.is_object()) m.settings = DefaultRepoSettingsState();
  return m.settings;
}

// A key missing from the state counts as off.
bool flag(const nlohmann::json& s, const char* key) { return s.value(key, false); }

}  // namespace

std::string MessageBody(const std::string& message) {
  return nlohmann::json{{"message", message}, {"documentation_url", "https://docs.github.com/rest"}}.dump();
}

nlohmann::json DefaultRepoSettingsState() {
  return {
      {"workflow_permissions", {{"default_workflow_permissions", "read"}, {"can_approve_pull_request_reviews", false}}},
      {"private_vulnerability_reporting", false},
      {"vulnerability_alerts", false},
      {"automated_security_fixes", false},
  };
}

std::optional<ModelAnswer> ServeRepoSettings(const std::string& id, const nlohmann::json& body, RepoModel& m) {
  nlohmann::json& s = settingsState(m);
  if (id == "actions/get-github-actions-default-workflow-permissions-repository") {
    return ModelAnswer{200, s["workflow_permissions"].dump()};
  }
  if (id == "actions/set-github-actions-default-workflow-permissions-repository") {
    for (const char* key : {"default_workflow_permissions", "can_approve_pull_request_reviews"}) {
      // Only these two keys are taken over, and one absent from the body keeps its value: sending
      // just can_approve_pull_request_reviews leaves the default "read" in place.
      if (body.is_object() && body.contains(key)) s["workflow_permissions"][key] = body[key];
    }
    return ModelAnswer{204, ""};
  }
  if (id == "repos/check-private-vulnerability-reporting") {
    return ModelAnswer{200, nlohmann::json{{"enabled", flag(s, "private_vulnerability_reporting")}}.dump()};
  }
  if (id == "repos/enable-private-vulnerability-reporting" || id == "repos/disable-private-vulnerability-reporting") {
    // rfind with position 0 tests for a prefix: an enable id gives 0 and stores true, a disable id
    // gives npos and stores false.
    s["private_vulnerability_reporting"] = id.rfind("repos/enable-", 0) == 0;
    return ModelAnswer{204, ""};
  }
  if (id == "repos/check-vulnerability-alerts") {
    // The status alone carries the answer: 204 for on, 404 for off.
    if (!flag(s, "vulnerability_alerts")) return ModelAnswer{404, MessageBody("Not Found")};
    return ModelAnswer{204, ""};
  }
  if (id == "repos/enable-vulnerability-alerts") {
    s["vulnerability_alerts"] = true;
    return ModelAnswer{204, ""};
  }
  if (id == "repos/disable-vulnerability-alerts") {
    // Automated security fixes cannot run without alerts.
    s["vulnerability_alerts"] = false;
    s["automated_security_fixes"] = false;
    return ModelAnswer{204, ""};
  }
  if (id == "repos/check-automated-security-fixes") {
    return ModelAnswer{200, nlohmann::json{{"enabled", flag(s, "automated_security_fixes")}, {"paused", false}}.dump()};
  }
  if (id == "repos/enable-automated-security-fixes") {
    // Together with the reset when alerts are disabled, this keeps these endpoints from leaving
    // fixes on without alerts. Turning alerts back on does not bring fixes back.
    if (!flag(s, "vulnerability_alerts")) {
      return ModelAnswer{422, MessageBody("Vulnerability alerts must be enabled to use automated security fixes")};
    }
    s["automated_security_fixes"] = true;
    return ModelAnswer{204, ""};
  }
  if (id == "repos/disable-automated-security-fixes") {
    s["automated_security_fixes"] = false;
    return ModelAnswer{204, ""};
  }
  if (id == "repos/get-all-topics") {
    nlohmann::json names = m.repository.value("topics", nlohmann::json::array());
    return ModelAnswer{200, nlohmann::json{{"names", names}}.dump()};
  }
  if (id == "repos/replace-all-topics") {
    // Starts from an empty list because the request replaces the topics rather than adding to
    // them: ["Go","CLI"] leaves exactly ["go","cli"].
    nlohmann::json names = nlohmann::json::array();
    if (body.is_object() && body.contains("names") && body["names"].is_array()) {
      for (const auto& name : body["names"]) {
        std::string topic = name.is_string() ? name.get<std::string>() : "";
        for (char& c : topic) c = char(std::tolower(static_cast<unsigned char>(c)));  // GitHub stores lower case
        names.push_back(topic);
      }
    }
    m.repository["topics"] = names;
    return ModelAnswer{200, nlohmann::json{{"names", names}}.dump()};
  }
  return std::nullopt;
}

}  // namespace vestak::standin
