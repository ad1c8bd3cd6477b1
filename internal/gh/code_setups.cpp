#include "internal/gh/code_setups.hpp"

#include <vector>

#include "internal/gh/operations.hpp"
#include "internal/gh/setup.hpp"

namespace vestak::gh {

namespace {

std::string codeScanningSetupPath(const std::string& owner, const std::string& repo) {
  return RepoPath(owner, repo, "/code-scanning/default-setup");
}

std::string codeQualitySetupPath(const std::string& owner, const std::string& repo) {
  return RepoPath(owner, repo, "/code-quality/setup");
}

std::vector<std::string> languagesOf(const nlohmann::json& answer) {
  std::vector<std::string> out;
  auto it = answer.is_object() ? answer.find("languages") : answer.end();
  if (!answer.is_object() || it == answer.end() || !it->is_array()) return out;
  for (const auto& item : *it) {
    if (item.is_string()) out.push_back(item.get<std::string>());
  }
  return out;
}

/// Puts the set texts and a non-empty language list into the body.
void addSetupMembers(nlohmann::json& body, const std::vector<std::pair<const char*, const std::optional<std::string>*>>& texts,
                     const std::optional<std::vector<std::string>>& languages) {
  for (const auto& [key, value] : texts) {
    if (*value) body[key] = **value;
  }
  if (auto sorted = sortedLanguages(languages)) body["languages"] = *sorted;
}

Error sendSetup(RESTClient& client, const std::string& path, OperationKind kind, const nlohmann::json& body) {
  if (body.empty()) return Error();
  return patchSetup(client, path, Op(kind), body);
}

}  // namespace

std::optional<std::string> optionalString(const nlohmann::json& obj, const char* key) {
  if (!obj.is_object()) return std::nullopt;
  auto it = obj.find(key);
  if (it == obj.end() || !it->is_string() || it->get<std::string>().empty()) return std::nullopt;
  return it->get<std::string>();
}

nlohmann::json codeScanningSetupBody(const model::CodeScanningSettings& changed) {
  nlohmann::json body = nlohmann::json::object();
  addSetupMembers(body,
                  {{"state", &changed.State}, {"query_suite", &changed.QuerySuite}, {"threat_model", &changed.ThreatModel}},
                  changed.Languages);
  return body;
}

nlohmann::json codeQualitySetupBody(const model::CodeQualitySettings& changed) {
  nlohmann::json body = nlohmann::json::object();
  addSetupMembers(body, {{"state", &changed.State}}, changed.Languages);
  return body;
}

Result<model::CodeScanningSettings> ReadCodeScanningSetup(RESTClient& client, const std::string& owner,
                                                          const std::string& repo) {
  nlohmann::json answer;
  if (Error err = readSetup(client, codeScanningSetupPath(owner, repo), Op(OperationKind::kFetchCodeScanningSetup),
                            &answer)) {
    return err;
  }
  model::CodeScanningSettings live;
  live.State = optionalString(answer, "state");
  live.QuerySuite = optionalString(answer, "query_suite");
  live.ThreatModel = optionalString(answer, "threat_model");
  live.Languages = languagesOf(answer);
  return live;
}

Error ApplyCodeScanningSetup(RESTClient& client, const std::string& owner, const std::string& repo,
                             const model::CodeScanningSettings& changed) {
  return sendSetup(client, codeScanningSetupPath(owner, repo), OperationKind::kSetCodeScanningSetup,
                   codeScanningSetupBody(changed));
}

Result<model::CodeQualitySettings> ReadCodeQualitySetup(RESTClient& client, const std::string& owner,
                                                        const std::string& repo) {
  nlohmann::json answer;
  if (Error err = readSetup(client, codeQualitySetupPath(owner, repo), Op(OperationKind::kFetchCodeQualitySetup),
                            &answer)) {
    return err;
  }
  model::CodeQualitySettings live;
  live.State = optionalString(answer, "state");
  live.Languages = languagesOf(answer);
  return live;
}

Error ApplyCodeQualitySetup(RESTClient& client, const std::string& owner, const std::string& repo,
                            const model::CodeQualitySettings& changed) {
  return sendSetup(client, codeQualitySetupPath(owner, repo), OperationKind::kSetCodeQualitySetup,
                   codeQualitySetupBody(changed));
}

}  // namespace vestak::gh
