/*
 * Answers Pages, environment, policy and branch requests from one JSON object kept in the
 * repository's model. ServePages compares the operation id in turn, reads or changes that object
 * and returns a status with a body, or nothing for an id it does not know. A null site or
 * environment means it does not exist: the site must be created before it can be read or updated,
 * and the environment before its policies can be listed or added.
 */
#include "test/standin/pages_model.hpp"

#include <algorithm>

namespace vestak::standin {

namespace {

std::string message(const std::string& text) {
  return nlohmann::json{{"message", text}, {"documentation_url", "https://docs.github.com/rest/pages"}}.dump();
}

// Fills in the defaults on first use and returns a reference into the model, so what ServePages
// writes through it is still there for the next request.
nlohmann::json& state(RepoModel& m) {
  if (!m.pages.is_object()) m.pages = DefaultPagesState();
  return m.pages;
}

std::string lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Works on a copy, so the added fields are not stored. A stored site without a cname is reported
// with an explicit null.
nlohmann::json siteAnswer(const nlohmann::json& site, const std::string& owner, const std::string& repo) {
  nlohmann::json out = site;
  out["url"] = "https://api.github.com/repos/" + owner + "/" + repo + "/pages";
  out["status"] = "built";
  out["custom_404"] = false;
  out["public"] = true;
  if (!out.contains("cname")) out["cname"] = nullptr;
  return out;
}

// Needs an object, since value() throws on other types: one caller rules out null first, the other
// has just built the object. Only the branch policy comes from the stored state.
nlohmann::json environmentAnswer(const nlohmann::json& env) {
  return {{"id", 161088068},
          {"node_id", "MDExOkVudmlyb25tZW50MTYxMDg4MDY4"},
          {"name", "github-pages"},
          {"url", "https://api.github.com/repos/octo/hello/environments/github-pages"},
          {"html_url", "https://github.com/octo/hello/deployments/activity_log?environments_filter=github-pages"},
          {"created_at", "2020-11-23T22:00:40Z"},
          {"updated_at", "2020-11-23T22:00:40Z"},
          {"protection_rules", nlohmann::json::array()},
          {"deployment_branch_policy", env.value("deployment_branch_policy", nlohmann::json())}};
}

// stoi throws on text without a leading number and on overflow; both give the fallback, so
// per_page=abc counts as 30.
int intParam(const std::multimap<std::string, std::string>& query, const char* name, int fallback) {
  auto it = query.find(name);
  if (it == query.end()) return fallback;
  try {
    return std::stoi(it->second);
  } catch (...) {
    return fallback;
  }
}

}  // namespace

nlohmann::json DefaultPagesState() {
  return {{"site", nullptr},
          {"environment", nullptr},
          {"policies", nlohmann::json::array()},
          {"branches", {{"main", {{"protected", false}}}}},
          {"certificate", "approved"}};
}

std::optional<ModelAnswer> ServePages(const std::string& id, const std::map<std::string, std::string>& path,
                                      const std::multimap<std::string, std::string>& query, const nlohmann::json& body,
                                      RepoModel& m, const std::string& owner, const std::string& repo) {
  nlohmann::json& s = state(m);
  // A missing key is inserted as null, which reads as no site. The reference stays valid when
  // other keys are added to s later, because the JSON object is a std::map underneath.
  nlohmann::json& site = s["site"];
  std::string pagesHost = lower(owner) + ".github.io";
  if (id == "repos/get-pages") {
    if (site.is_null()) return ModelAnswer{404, message("Not Found")};
    return ModelAnswer{200, siteAnswer(site, owner, repo).dump()};
  }
  if (id == "repos/create-pages-site") {
    if (!site.is_null()) return ModelAnswer{409, message("GitHub Pages is already enabled.")};
    // HTTPS starts off even when the certificate is approved; it takes a later update to turn it
    // on.
    site = {{"build_type", body.value("build_type", "legacy")},
            {"cname", nullptr},
            {"html_url", "https://" + pagesHost + "/" + repo + "/"},
            {"https_enforced", false},
            {"protected_domain_state", nullptr},
            {"https_certificate",
             {{"state", s.value("certificate", "approved")},
              {"description", "Certificate"},
              {"domains", {"*.github.io", "github.io"}},
              {"expires_at", "2030-01-01"}}}};
    return ModelAnswer{201, siteAnswer(site, owner, repo).dump()};
  }
  if (id == "repos/update-information-about-pages-site") {
    if (site.is_null()) return ModelAnswer{404, message("Not Found")};
    if (body.contains("build_type")) site["build_type"] = body["build_type"];
    // Has to run before https_enforced is handled: a new domain turns HTTPS off and brings its own
    // certificate, which the check below then judges. With an approved certificate, a body holding
    // both a domain and https_enforced true thus ends with HTTPS on.
    if (body.contains("cname")) {
      site["cname"] = body["cname"];
      site["https_enforced"] = false;
      if (body["cname"].is_string()) {
        std::string domain = body["cname"].get<std::string>();
        site["html_url"] = "https://" + domain + "/";
        site["protected_domain_state"] = s.value("domain_state", "verified");
        site["https_certificate"] = {{"state", s.value("certificate", "approved")},
                                     {"description", "Certificate"},
                                     {"domains", {domain}},
                                     {"expires_at", "2030-01-01"}};
      } else {
        site["html_url"] = "https://" + pagesHost + "/" + repo + "/";
        site["protected_domain_state"] = nullptr;
      }
    }
    if (body.contains("https_enforced")) {
      bool approved = site.contains("https_certificate") && site["https_certificate"].is_object() &&
                      site["https_certificate"].value("state", "") == "approved";
      // Only switching HTTPS on needs an approved certificate; switching it off does not.
      if (body["https_enforced"] == true && !approved) {
        return ModelAnswer{422, message("The certificate does not exist yet")};
      }
      site["https_enforced"] = body["https_enforced"];
    }
    return ModelAnswer{204, ""};
  }
  // count() goes first because at() throws for operations whose path names no environment.
  bool pagesEnvironment = path.count("environment_name") && path.at("environment_name") == "github-pages";
  nlohmann::json& env = s["environment"];
  if (id == "repos/get-environment") {
    if (!pagesEnvironment || env.is_null()) return ModelAnswer{404, message("Not Found")};
    return ModelAnswer{200, environmentAnswer(env).dump()};
  }
  if (id == "repos/create-or-update-environment") {
    if (!pagesEnvironment) return ModelAnswer{422, message("only github-pages is modelled")};
    // Replaces the whole environment, so a request that omits the branch policy resets an earlier
    // one to null. The separate policies list is left as it is.
    env = nlohmann::json::object();
    env["deployment_branch_policy"] = body.is_object() && body.contains("deployment_branch_policy")
                                          ? body["deployment_branch_policy"]
                                          : nlohmann::json();
    return ModelAnswer{200, environmentAnswer(env).dump()};
  }
  if (id == "repos/list-deployment-branch-policies") {
    if (!pagesEnvironment || env.is_null()) return ModelAnswer{404, message("Not Found")};
    const nlohmann::json& all = s["policies"];
    int perPage = std::clamp(intParam(query, "per_page", 30), 1, 100);
    int number = std::max(1, intParam(query, "page", 1));
    nlohmann::json list = nlohmann::json::array();
    // With 45 policies and 30 a page, page 2 runs from index 30 to 44 and gives 15 entries; page 3
    // would start at 60 and is empty. total_count is 45 on both.
    for (int i = (number - 1) * perPage; i < int(all.size()) && i < number * perPage; ++i)
      list.push_back(all[size_t(i)]);
    return ModelAnswer{200, nlohmann::json{{"total_count", all.size()}, {"branch_policies", list}}.dump()};
  }
  if (id == "repos/create-deployment-branch-policy") {
    if (!pagesEnvironment || env.is_null()) return ModelAnswer{404, message("Not Found")};
    std::string name = body.value("name", "");
    std::string type = body.value("type", "branch");
    // Name and type together identify a policy: an existing pair answers 303 and adds nothing,
    // while the same name with another type is a new policy.
    for (const auto& p : s["policies"]) {
      if (p.value("name", "") == name && p.value("type", "") == type) {
        return ModelAnswer{303, ""};
      }
    }
    // Ids follow the length of the list: 361471 for the first policy, 361472 for the second. This
    // relies on policies not being removed.
    nlohmann::json policy = {{"id", int(s["policies"].size()) + 361471},
                             {"node_id", "MDE2OkdhdGVCcmFuY2hQb2xpY3kzNjE0NzE="},
                             {"name", name},
                             {"type", type}};
    s["policies"].push_back(policy);
    return ModelAnswer{200, policy.dump()};
  }
  if (id == "repos/get-branch") {
    std::string name = path.count("branch") ? path.at("branch") : "";
    auto& branches = s["branches"];
    // Checked before the lookup, because operator[] on this mutable object would add the unknown
    // branch as null.
    if (!branches.contains(name)) return ModelAnswer{404, message("Branch not found")};
    return ModelAnswer{200, nlohmann::json{{"name", name},
                                           {"protected", branches[name].value("protected", false)},
                                           {"commit", {{"sha", "7fd1a60b01f91b314f59955a4e4d4e80d8edf11d"}}}}
                                .dump()};
  }
  return std::nullopt;
}

}  // namespace vestak::standin
