/*
 * Decides whether the actions named in a rendered Pages workflow may run under an Actions policy.
 * checkPagesActions reads the live policy, lays the declared settings over it when asked, and
 * passes the result on with the workflow text. checkPagesWorkflowActions then collects the `uses`
 * values of the steps, puts them one by one to pagesActionAllowed, and names the refused ones
 * together in one error. An empty Error means that nothing is blocked.
 */
#include "internal/pages/pages_actions_policy.hpp"

#include <algorithm>
#include <vector>

#include "internal/gh/actions.hpp"
#include "internal/yaml/decode.hpp"
#include "internal/yaml/node.hpp"

namespace vestak::pages {

namespace {

// Whether `text` matches `pattern` whole, "*" standing for any run of
// characters and every other character for itself.
bool globMatch(std::string_view pattern, std::string_view text) {
  // `star` is the place of the last star met and `resume` the point in the text where its run ends
  // for now. For `a*b` on `acb` the star first takes nothing, `b` fails against `c`, the run grows
  // to `c`, and `b` then matches.
  size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      // Lengthens the run of the last star by one character and tries the rest of the pattern
      // again. Going back to an earlier star is not needed, since the last one can take up
      // whatever that would have.
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// Walks from `jobs` through the steps to their `uses` texts. A workflow without jobs, a job
// without steps and a step without `uses` add nothing, while a node of the wrong shape is an
// error. References come in the order of the job names, repeats included.
Result<std::vector<std::string>> workflowUses(std::string_view workflow) {
  Result<yaml::Document> doc = yaml::Parse(workflow);
  if (!doc.ok()) return doc.error();
  std::vector<std::string> uses;
  Result<std::map<std::string, const yaml::Node*>> top = yaml::MapByKey(doc->Root());
  if (!top.ok()) return top.error();
  auto jobs = top->find("jobs");
  if (jobs == top->end()) return uses;
  Result<std::map<std::string, const yaml::Node*>> byJob = yaml::MapByKey(*jobs->second);
  if (!byJob.ok()) return byJob.error();
  for (const auto& [name, job] : *byJob) {
    Result<std::map<std::string, const yaml::Node*>> fields = yaml::MapByKey(*job);
    if (!fields.ok()) return fields.error();
    auto steps = fields->find("steps");
    if (steps == fields->end()) continue;
    const yaml::Node& list = steps->second->Resolved();
    if (!list.IsSequence()) return yaml::MismatchError(list, "jobs." + name + ".steps", "list");
    for (const yaml::Node* step : list.Children()) {
      Result<std::map<std::string, const yaml::Node*>> stepFields = yaml::MapByKey(*step);
      if (!stepFields.ok()) return stepFields.error();
      auto ref = stepFields->find("uses");
      if (ref == stepFields->end()) continue;
      Result<std::string> text = yaml::DecodeText(*ref->second, "uses");
      if (!text.ok()) return text.error();
      if (!text->empty()) uses.push_back(*text);
    }
  }
  return uses;
}

}  // namespace

// Without a policy word, or with one other than `all` and `selected`, the answer is no. Under
// `selected` the two flags give a first answer, which the patterns can then raise to yes or turn
// to no.
bool pagesActionAllowed(const model::ActionsSettings& policy, std::string_view uses) {
  if (!policy.AllowedActions) return false;
  if (*policy.AllowedActions == "all") return true;
  if (*policy.AllowedActions != "selected") return false;
  bool allowed = (policy.GitHubOwnedAllowed.value_or(false) && uses.starts_with("actions/")) ||
                 (policy.VerifiedAllowed.value_or(false) && uses.starts_with("ruby/setup-ruby@"));
  if (!policy.PatternsAllowed) return allowed;
  for (const std::string& entry : *policy.PatternsAllowed) {
    bool deny = entry.starts_with("!");
    std::string pattern = deny ? entry.substr(1) : entry;
    // A pattern without a ref stands for every ref of the action: `ruby/setup-ruby` becomes
    // `ruby/setup-ruby@*`.
    if (pattern.find('@') == std::string::npos) pattern += "@*";
    if (!globMatch(pattern, uses)) continue;
    // A matching denial is final, while a matching allowance is merely noted, because a later
    // entry may still deny. The order of the entries therefore does not change the answer.
    if (deny) return false;
    allowed = true;
  }
  return allowed;
}

Error checkPagesWorkflowActions(const model::ActionsSettings& policy, std::string_view workflow) {
  // An unset value counts as disabled.
  if (!policy.Enabled.value_or(false)) {
    return Error::New("pages requires GitHub Actions, but the effective Actions policy disables it");
  }
  Result<std::vector<std::string>> uses = workflowUses(workflow);
  if (!uses.ok()) return uses.error();
  std::vector<std::string> blocked;
  for (const std::string& ref : *uses) {
    if (!pagesActionAllowed(policy, ref)) blocked.push_back(ref);
  }
  if (blocked.empty()) return Error();
  // std::unique drops neighbouring repeats alone, so the sort has to come first.
  std::sort(blocked.begin(), blocked.end());
  blocked.erase(std::unique(blocked.begin(), blocked.end()), blocked.end());
  std::string list;
  for (const std::string& ref : blocked) {
    if (!list.empty()) list += ", ";
    list += ref;
  }
  return Error::New("pages required actions are blocked by the effective Actions policy: " + list);
}

Error checkPagesActions(const config::Config& cfg, const pagesPreparation& preparation, bool overlay,
                        const stage::RepoTarget& target) {
  if (!target.Client) return Error::New("checking the pages actions policy: no GitHub client");
  Result<gh::ActionsPolicyRead> read = gh::ReadActionsPolicy(*target.Client, target.Owner, target.Repo, true);
  if (!read.ok()) return read.error();
  // A warning from the read stops the check here, before the settings that came with it are used.
  if (!read->warnings.empty()) return read->warnings.front();
  model::ActionsSettings policy = read->settings;
  if (overlay && cfg.Actions) {
    // Fields left undeclared keep their live value. Declared patterns replace the live list whole
    // and are not merged with it.
    const model::ActionsSettings& declared = *cfg.Actions;
    if (declared.Enabled) policy.Enabled = declared.Enabled;
    if (declared.AllowedActions) policy.AllowedActions = declared.AllowedActions;
    if (declared.GitHubOwnedAllowed) policy.GitHubOwnedAllowed = declared.GitHubOwnedAllowed;
    if (declared.VerifiedAllowed) policy.VerifiedAllowed = declared.VerifiedAllowed;
    if (declared.PatternsAllowed) policy.PatternsAllowed = declared.PatternsAllowed;
  }
  return checkPagesWorkflowActions(policy, preparation.Content);
}

}  // namespace vestak::pages
