/*
 * Reads and writes two repository setups over GitHub's REST API. A read fetches one JSON answer,
 * picks its members through a MemberReader and asks that reader for an error after the last pick.
 * A write turns the set fields of a settings record into a JSON body and hands it to sendSetup,
 * which sends nothing for an empty body. Both setups share the member helpers and differ in path,
 * operation kind and keys.
 */
#include "internal/gh/code_setups.hpp"

#include <vector>

#include "internal/gh/json_members.hpp"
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

/// A text of the answer, set when not empty.
std::optional<std::string> nonEmptyText(MemberReader& members, const char* key) {
  // A null member and an empty string both end as nullopt here, so a record that was read holds no
  // present but empty text.
  std::string text = members.Text(key);
  if (text.empty()) return std::nullopt;
  return text;
}

/// Puts the set texts and a non-empty language list into the body.
void addSetupMembers(nlohmann::json& body, const std::vector<std::pair<const char*, const std::optional<std::string>*>>& texts,
                     const std::optional<std::vector<std::string>>& languages) {
  // Each pair points at an optional in the caller's record, so the record must outlive this call.
  // `*value` asks whether the field is set and `**value` is its text; an unset field leaves its
  // key out of the body, which is how a PATCH leaves that setting alone.
  for (const auto& [key, value] : texts) {
    if (*value) body[key] = **value;
  }
  // The sorting works on a copy, so the caller's record keeps its own order.
  if (auto sorted = sortedLanguages(languages)) body["languages"] = *sorted;
}

Error sendSetup(RESTClient& client, const std::string& path, OperationKind kind, const nlohmann::json& body) {
  // An empty body counts as success, so a caller cannot tell from the result whether a request
  // went out.
  if (body.empty()) return Error();
  return patchSetup(client, path, Op(kind), body);
}

}  // namespace

nlohmann::json codeScanningSetupBody(const model::CodeScanningSettings& changed) {
  // Starting from object() makes a record with nothing set give {} instead of null.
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
  // A true Error means failure and is returned as it came, so a caller can still recognise
  // ErrSetupSkipped or ErrRateLimited by type.
  if (Error err = readSetup(client, codeScanningSetupPath(owner, repo), Op(OperationKind::kFetchCodeScanningSetup),
                            &answer)) {
    return err;
  }
  model::CodeScanningSettings live;
  MemberReader members(answer, "code scanning default setup");
  live.State = nonEmptyText(members, "state");
  live.QuerySuite = nonEmptyText(members, "query_suite");
  live.ThreatModel = nonEmptyText(members, "threat_model");
  live.Languages = members.TextList("languages");
  // The reader keeps its error until asked, so this check must follow the last pick; before it,
  // `live` may be incomplete. The operation text in front tells the reader which fetch failed.
  if (members.err()) return Error::Wrap(Op(OperationKind::kFetchCodeScanningSetup).String() + ": ", members.err());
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
  MemberReader members(answer, "code quality setup");
  live.State = nonEmptyText(members, "state");
  live.Languages = members.TextList("languages");
  if (members.err()) return Error::Wrap(Op(OperationKind::kFetchCodeQualitySetup).String() + ": ", members.err());
  return live;
}

Error ApplyCodeQualitySetup(RESTClient& client, const std::string& owner, const std::string& repo,
                            const model::CodeQualitySettings& changed) {
  return sendSetup(client, codeQualitySetupPath(owner, repo), OperationKind::kSetCodeQualitySetup,
                   codeQualitySetupBody(changed));
}

}  // namespace vestak::gh
