/*
 * Finds the repository's own ruleset by name, turns it into a settings record, and turns a
 * declared record back into a request body. A read lists the rulesets, takes the id of the first
 * match, fetches that one, checks the member types and then decodes; the check comes first because
 * the decoding is lenient. A write sends the complete body, as a POST for id 0 and as a PUT
 * otherwise. Reading records a known rule that is not listed as false, and writing leaves out a
 * rule that is unset or false, so the two forms agree.
 */
#include "internal/gh/ruleset.hpp"

#include <memory>

#include <fmt/format.h>

#include "internal/gh/errors.hpp"
#include "internal/gh/json_members.hpp"
#include "internal/gh/operations.hpp"
#include "internal/gh/setup.hpp"

namespace vestak::gh {

namespace {

using namespace model;
using json = nlohmann::json;

std::string rulesetsPath(const std::string& owner, const std::string& repo) {
  return RepoPath(owner, repo, "/rulesets");
}

// For owner "octo", repo "hello" and id 4 this gives "/repos/octo/hello/rulesets/4".
std::string rulesetPath(const std::string& owner, const std::string& repo, int64_t id) {
  return RepoPath(owner, repo, fmt::format("/rulesets/{}", id));
}

// Gives nullptr alike for a missing key, a null value and an obj that is not an object, so callers
// need one test. The pointer goes into obj and is good only as long as obj lives unchanged.
const json* member(const json& obj, const char* key) {
  if (!obj.is_object()) return nullptr;
  auto it = obj.find(key);
  return it == obj.end() || it->is_null() ? nullptr : &*it;
}

std::optional<bool> optionalFlag(const json& obj, const char* key) {
  const json* v = member(obj, key);
  if (!v || !v->is_boolean()) return std::nullopt;
  return v->get<bool>();
}

// A number with a fraction part, such as 5.0, is a float to the JSON library and reads as absent
// here.
std::optional<int64_t> optionalInteger(const json& obj, const char* key) {
  const json* v = member(obj, key);
  if (!v || !v->is_number_integer()) return std::nullopt;
  return v->get<int64_t>();
}

std::optional<std::vector<std::string>> optionalTexts(const json& obj, const char* key) {
  const json* v = member(obj, key);
  if (!v || !v->is_array()) return std::nullopt;
  std::vector<std::string> out;
  for (const json& item : *v) {
    // Items that are not strings are skipped, so the result can be shorter than the array. An
    // empty array still gives a present, empty list, unlike a missing one.
    if (item.is_string()) out.push_back(item.get<std::string>());
  }
  return out;
}

// Reading the rules.

RulesetPullRequest pullRequestFromJSON(const json* parameters) {
  RulesetPullRequest rule;
  // Being in the answer's list is what turns a rule on, so Enabled is true even when its
  // parameters are missing.
  rule.Enabled = true;
  // Parameters that are absent, empty or not an object leave Parameters unset, which keeps "none
  // given" apart from a record whose fields are all unset.
  if (!parameters || !parameters->is_object() || parameters->empty()) return rule;
  RulesetPullRequestParameters p;
  p.RequiredApprovingReviewCount = optionalInteger(*parameters, "required_approving_review_count");
  p.DismissStaleReviewsOnPush = optionalFlag(*parameters, "dismiss_stale_reviews_on_push");
  p.RequireCodeOwnerReview = optionalFlag(*parameters, "require_code_owner_review");
  p.RequireLastPushApproval = optionalFlag(*parameters, "require_last_push_approval");
  p.RequiredReviewThreadResolution = optionalFlag(*parameters, "required_review_thread_resolution");
  p.RequireExtraApprovalForUnattributedChanges =
      optionalFlag(*parameters, "require_extra_approval_for_unattributed_changes");
  p.AllowedMergeMethods = optionalTexts(*parameters, "allowed_merge_methods");
  rule.Parameters = p;
  return rule;
}

RulesetStatusChecks statusChecksFromJSON(const json* parameters) {
  RulesetStatusChecks rule;
  rule.Enabled = true;
  if (!parameters || !parameters->is_object() || parameters->empty()) return rule;
  RulesetStatusChecksParameters p;
  p.StrictRequiredStatusChecksPolicy = optionalFlag(*parameters, "strict_required_status_checks_policy");
  p.DoNotEnforceOnCreate = optionalFlag(*parameters, "do_not_enforce_on_create");
  if (const json* checks = member(*parameters, "required_status_checks"); checks && checks->is_array()) {
    // The list is made present before the loop, so an empty array reads as an empty list and not
    // as absent.
    p.RequiredStatusChecks.emplace();
    for (const json& check : *checks) {
      RulesetStatusCheck c;
      c.Context = LenientText(check, "context");
      c.IntegrationID = optionalInteger(check, "integration_id");
      p.RequiredStatusChecks->push_back(std::move(c));
    }
  }
  rule.Parameters = p;
  return rule;
}

RulesetCodeScanning codeScanningFromJSON(const json* parameters) {
  RulesetCodeScanning rule;
  rule.Enabled = true;
  if (!parameters || !parameters->is_object() || parameters->empty()) return rule;
  RulesetCodeScanningParameters p;
  if (const json* tools = member(*parameters, "code_scanning_tools"); tools && tools->is_array()) {
    p.CodeScanningTools.emplace();
    for (const json& tool : *tools) {
      RulesetCodeScanningTool t;
      t.Tool = LenientText(tool, "tool");
      t.AlertsThreshold = LenientText(tool, "alerts_threshold");
      t.SecurityAlertsThreshold = LenientText(tool, "security_alerts_threshold");
      p.CodeScanningTools->push_back(std::move(t));
    }
  }
  rule.Parameters = p;
  return rule;
}

/// The six rules without parameters, in body order.
const std::vector<std::pair<const char*, std::optional<bool> RulesetRules::*>>& flagRules() {
  // Built once and handed out by reference. rulesFromList and rulesToList both walk this table, so
  // a further rule without parameters needs one entry here to be both read and written.
  static const std::vector<std::pair<const char*, std::optional<bool> RulesetRules::*>> rules = {
      {"creation", &RulesetRules::Creation},
      {"update", &RulesetRules::Update},
      {"deletion", &RulesetRules::Deletion},
      {"required_linear_history", &RulesetRules::RequiredLinearHistory},
      {"required_signatures", &RulesetRules::RequiredSignatures},
      {"non_fast_forward", &RulesetRules::NonFastForward},
  };
  return rules;
}

RulesetRules rulesFromList(const json* list) {
  RulesetRules rules;
  // Start from "everything off": GitHub lists the rules that are on, so one that is not listed
  // must read as an explicit false and not as unset. With no list at all this starting state is
  // the result.
  for (const auto& [type, field] : flagRules()) rules.*field = false;
  rules.PullRequest = RulesetPullRequest{false, std::nullopt, {}};
  rules.RequiredStatusChecks = RulesetStatusChecks{false, std::nullopt, {}};
  rules.CodeScanning = RulesetCodeScanning{false, std::nullopt, {}};
  if (!list || !list->is_array()) return rules;
  for (const json& rule : *list) {
    const std::string type = LenientText(rule, "type");
    const json* parameters = member(rule, "parameters");
    for (const auto& [name, field] : flagRules()) {
      // A type that matches neither this table nor the three names below, such as "merge_queue",
      // changes nothing in the record.
      if (type == name) rules.*field = true;
    }
    if (type == "pull_request") rules.PullRequest = pullRequestFromJSON(parameters);
    if (type == "required_status_checks") rules.RequiredStatusChecks = statusChecksFromJSON(parameters);
    if (type == "code_scanning") rules.CodeScanning = codeScanningFromJSON(parameters);
  }
  return rules;
}

// Writing the rules.

json pullRequestParametersBody(const std::optional<RulesetPullRequestParameters>& declared) {
  json body = json::object();
  if (!declared) return body;
  if (declared->RequiredApprovingReviewCount) body["required_approving_review_count"] = *declared->RequiredApprovingReviewCount;
  // Pointers to the optionals keep three states apart: an unset flag is left out of the body,
  // while a declared false is sent as false.
  const std::pair<const char*, const std::optional<bool>*> flags[] = {
      {"dismiss_stale_reviews_on_push", &declared->DismissStaleReviewsOnPush},
      {"require_code_owner_review", &declared->RequireCodeOwnerReview},
      {"require_last_push_approval", &declared->RequireLastPushApproval},
      {"required_review_thread_resolution", &declared->RequiredReviewThreadResolution},
      {"require_extra_approval_for_unattributed_changes", &declared->RequireExtraApprovalForUnattributedChanges},
  };
  for (const auto& [key, value] : flags) {
    if (*value) body[key] = **value;
  }
  if (declared->AllowedMergeMethods) body["allowed_merge_methods"] = *declared->AllowedMergeMethods;
  return body;
}

json statusChecksParametersBody(const std::optional<RulesetStatusChecksParameters>& declared) {
  // The list of checks is in the body even when nothing is declared, so the smallest result is
  // {"required_status_checks":[]}. The pull request rule differs: its smallest body is {}.
  json body = {{"required_status_checks", json::array()}};
  if (!declared) return body;
  // value_or returns a temporary vector, which the range-for keeps alive until the loop ends.
  for (const RulesetStatusCheck& check : declared->RequiredStatusChecks.value_or(std::vector<RulesetStatusCheck>{})) {
    json c = {{"context", check.Context}};
    if (check.IntegrationID) c["integration_id"] = *check.IntegrationID;
    body["required_status_checks"].push_back(std::move(c));
  }
  if (declared->StrictRequiredStatusChecksPolicy) {
    body["strict_required_status_checks_policy"] = *declared->StrictRequiredStatusChecksPolicy;
  }
  if (declared->DoNotEnforceOnCreate) body["do_not_enforce_on_create"] = *declared->DoNotEnforceOnCreate;
  return body;
}

json codeScanningParametersBody(const std::optional<RulesetCodeScanningParameters>& declared) {
  // As with the status checks, the tools array is sent even when it is empty.
  json tools = json::array();
  if (declared && declared->CodeScanningTools) {
    for (const RulesetCodeScanningTool& tool : *declared->CodeScanningTools) {
      tools.push_back({{"alerts_threshold", tool.AlertsThreshold},
                       {"security_alerts_threshold", tool.SecurityAlertsThreshold},
                       {"tool", tool.Tool}});
    }
  }
  return {{"code_scanning_tools", tools}};
}

json rulesToList(const RulesetRules& rules) {
  json list = json::array();
  for (const auto& [type, field] : flagRules()) {
    // Comparing an optional with true is false when it is unset, so unset and false both leave the
    // rule out. Creation false with Deletion true gives just [{"type":"deletion"}].
    if (rules.*field == true) list.push_back({{"type", type}});
  }
  if (rules.PullRequest && rules.PullRequest->Enabled == true) {
    list.push_back({{"type", "pull_request"}, {"parameters", pullRequestParametersBody(rules.PullRequest->Parameters)}});
  }
  if (rules.RequiredStatusChecks && rules.RequiredStatusChecks->Enabled == true) {
    list.push_back({{"type", "required_status_checks"},
                    {"parameters", statusChecksParametersBody(rules.RequiredStatusChecks->Parameters)}});
  }
  if (rules.CodeScanning && rules.CodeScanning->Enabled == true) {
    list.push_back({{"type", "code_scanning"}, {"parameters", codeScanningParametersBody(rules.CodeScanning->Parameters)}});
  }
  return list;
}

// Stricter than classifySetupError with what counts as a refusal: only a 403 becomes
// ErrSetupSkipped, while a 404 or 409 stays an ordinary "set ruleset: ..." error. Expects a real
// error; ApplyRuleset returns before this on success.
Error classifyRulesetWriteError(const Error& err) {
  const Operation op = Op(OperationKind::kSetRuleset);
  const HTTPError* http = err.As<HTTPError>();
  // GitHub can answer a rate limit with a 403 too, so this test has to come before the one for
  // 403, or a passing limit would be reported as "not available".
  if (http && isRateLimitHTTPError(*http)) return classifyHTTPError(err, op);
  if (http && http->status_code == 403) {
    auto skipped = std::make_shared<ErrSetupSkipped>();
    skipped->status_code = 403;
    skipped->reason = kSetupNotAvailable;
    skipped->operation = op;
    return Error(skipped);
  }
  return Error::Wrap(op.String() + ": ", err);
}

/// The members the comparison reads are of GitHub's types: a member of
/// another type must not read as absent and so as "differs" or "same".
Error checkRulesetMembers(const json& answer) {
  // The values read through a MemberReader are thrown away here; what counts is the err() asked
  // for afterwards.
  MemberReader members(answer, "ruleset");
  (void)members.Text("enforcement");
  const json* conditions = members.Object("conditions");
  if (members.err()) return members.err();
  // The answer is const, and operator[] on a const object needs the key to exist.
  // ReadVestakRuleset has made sure that bypass_actors is there and is an array before it calls
  // this.
  for (const json& actor : answer["bypass_actors"]) {
    MemberReader fields(actor, "ruleset bypass_actors");
    (void)fields.Integer("actor_id");
    (void)fields.Text("actor_type");
    (void)fields.Text("bypass_mode");
    if (fields.err()) return fields.err();
  }
  if (conditions) {
    MemberReader condition(*conditions, "ruleset conditions");
    const json* ref = condition.Object("ref_name");
    if (condition.err()) return condition.err();
    if (ref) {
      MemberReader refName(*ref, "ruleset conditions.ref_name");
      (void)refName.TextList("include");
      (void)refName.TextList("exclude");
      if (refName.err()) return refName.err();
    }
  }
  const json* rules = member(answer, "rules");
  // A missing or null rules member passes and later reads as every rule off. Of each entry only
  // the type is checked: parameters of the wrong form are not refused but dropped by the readers
  // above.
  if (rules && !rules->is_array()) {
    return Error::New(std::string("decoding ruleset: member \"rules\" is ") + JSONTypeName(*rules) +
                      ", expected an array");
  }
  if (rules) {
    for (const json& rule : *rules) {
      MemberReader fields(rule, "ruleset rules");
      (void)fields.Text("type");
      if (fields.err()) return fields.err();
    }
  }
  return Error();
}

}  // namespace

// Does not report errors: a member of the wrong type falls back like a missing one.
// ReadVestakRuleset therefore runs checkRulesetMembers on the answer first.
RulesetSettings rulesetFromResponse(const json& answer) {
  RulesetSettings out;
  out.Enforcement = LenientText(answer, "enforcement");
  // Present even when there are no actors, so that "none" is an empty list.
  out.BypassActors.emplace();
  if (const json* actors = member(answer, "bypass_actors"); actors && actors->is_array()) {
    for (const json& actor : *actors) {
      RulesetBypassActor a;
      a.ActorID = optionalInteger(actor, "actor_id");
      a.ActorType = LenientText(actor, "actor_type");
      a.BypassMode = LenientText(actor, "bypass_mode");
      out.BypassActors->push_back(std::move(a));
    }
  }
  RulesetRefName refName;
  const json* conditions = member(answer, "conditions");
  const json* ref = conditions ? member(*conditions, "ref_name") : nullptr;
  // A missing or null list becomes empty, which matches rulesetBody, where an undeclared list is
  // sent as []. An answer with "exclude": null thus gives the same record as one with "exclude":
  // [].
  refName.Include = ref ? optionalTexts(*ref, "include").value_or(std::vector<std::string>{}) : std::vector<std::string>{};
  refName.Exclude = ref ? optionalTexts(*ref, "exclude").value_or(std::vector<std::string>{}) : std::vector<std::string>{};
  out.Conditions = RulesetConditions{refName, {}};
  out.Rules = rulesFromList(member(answer, "rules"));
  return out;
}

json rulesetBody(const RulesetSettings& declared) {
  json actors = json::array();
  for (const RulesetBypassActor& actor : declared.BypassActors.value_or(std::vector<RulesetBypassActor>{})) {
    // actor_id is sent even when unset, as null; a deploy key actor has no id. The type and mode
    // are left out when unset.
    json a = {{"actor_id", actor.ActorID ? json(*actor.ActorID) : json(nullptr)}};
    if (actor.ActorType) a["actor_type"] = *actor.ActorType;
    if (actor.BypassMode) a["bypass_mode"] = *actor.BypassMode;
    actors.push_back(std::move(a));
  }
  std::optional<RulesetRefName> ref = declared.Conditions ? declared.Conditions->RefName : std::nullopt;
  json refName = {{"exclude", ref && ref->Exclude ? json(*ref->Exclude) : json::array()},
                  {"include", ref && ref->Include ? json(*ref->Include) : json::array()}};
  // Name and target are fixed because ReadVestakRuleset looks for exactly these values; a ruleset
  // written with others would not be found again. The JSON library keeps object keys sorted, which
  // makes the dumped text stable.
  return {
      {"bypass_actors", actors},
      {"conditions", {{"ref_name", refName}}},
      {"enforcement", declared.Enforcement.value_or("")},
      {"name", kRulesetName},
      {"rules", declared.Rules ? rulesToList(*declared.Rules) : json::array()},
      {"target", "branch"},
  };
}

Result<OwnedRuleset> ReadVestakRuleset(RESTClient& client, const std::string& owner, const std::string& repo) {
  json list;
  if (Error err = readSetup(client, rulesetsPath(owner, repo) + "?per_page=100&includes_parents=false&targets=branch",
                            Op(OperationKind::kListRulesets), &list)) {
    return err;
  }
  // readSetup puts the operation's words before request errors; errors found while decoding the
  // list need the same words added here.
  const std::string listing = Op(OperationKind::kListRulesets).String() + ": ";
  if (!list.is_array()) {
    return Error::New(listing + "decoding rulesets: answer is " + JSONTypeName(list) + ", expected an array");
  }
  int64_t id = 0;
  for (const json& entry : list) {
    MemberReader members(entry, "rulesets");
    // The && stops at the first mismatch, so source_type and target are read just for entries with
    // the right name. The name must match byte for byte.
    const bool owned = members.Text("name") == kRulesetName && members.Text("source_type") == "Repository" &&
                       members.Text("target") == "branch";
    std::optional<int64_t> entryID = members.Integer("id");
    // Checked before the entry is skipped: a name of the wrong type would otherwise pass for "not
    // owned", and the search could end with id 0, which ApplyRuleset takes as a request to create.
    if (members.err()) return Error::Wrap(listing, members.err());
    if (!owned) continue;
    // 0 stands for "no ruleset" in the result, so an owned entry without a positive id has to be
    // an error and cannot be passed on.
    if (!entryID || *entryID <= 0) return Error::New(listing + "decoding rulesets: the owned ruleset has no valid id");
    id = *entryID;
    // The first match wins; entries after it are neither checked nor used.
    break;
  }
  if (id == 0) return OwnedRuleset{};

  json answer;
  Error err = boundedHTTPError(
      client.Do("GET", rulesetPath(owner, repo, id) + "?includes_parents=false", std::nullopt, &answer));
  if (err) {
    const HTTPError* http = err.As<HTTPError>();
    // Has to come before classifySetupError, which turns a 404 on a read into "not available". The
    // list was readable a moment ago, so here a 404 means the ruleset is gone.
    if (http && http->status_code == 404) return OwnedRuleset{};  // vanished meanwhile
    return classifySetupError(err, Op(OperationKind::kFetchRuleset), false);
  }
  // The request succeeded, so the status is 200, yet without the actors the record would show an
  // empty list and compare wrongly. An empty array is fine; null or missing is not. The member
  // test also keeps operator[] from adding the key to the answer.
  if (!member(answer, "bypass_actors") || !answer["bypass_actors"].is_array()) {
    auto scope = std::make_shared<ErrInsufficientScope>();
    scope->status_code = 200;
    scope->message = "response omitted bypass_actors; the token cannot manage the ruleset";
    scope->operation = Op(OperationKind::kFetchRuleset);
    return Error(scope);
  }
  if (Error err = checkRulesetMembers(answer)) {
    return Error::Wrap(Op(OperationKind::kFetchRuleset).String() + ": ", err);
  }
  return OwnedRuleset{rulesetFromResponse(answer), id};
}

Error ApplyRuleset(RESTClient& client, const std::string& owner, const std::string& repo, int64_t id,
                   const RulesetSettings& declared) {
  json body = rulesetBody(declared);
  // A PUT replaces the ruleset with this body, so what the declaration leaves out is sent as empty
  // or not at all, and is not merged with what GitHub holds.
  Error err = id != 0 ? sendJSON(client, "PUT", rulesetPath(owner, repo, id), body)
                      : sendJSON(client, "POST", rulesetsPath(owner, repo), body);
  if (!err) return Error();
  return classifyRulesetWriteError(err);
}

}  // namespace vestak::gh
