/*
 * Answers the reads of the social cards from RepoModel::social without changing it. REST listings
 * are first built in full from the seeded arrays and then cut to one page by page(), which also
 * produces the Link header. GraphQL queries are recognised by a field name in their text, and web
 * pages are looked up by their full path. The REST and GraphQL functions return nullopt for
 * requests that are not theirs, so the caller can try something else.
 */
#include "test/standin/social_model.hpp"

#include <algorithm>

#include <openssl/evp.h>

namespace vestak::standin {

namespace {

int param(const LoggedRequest& r, const char* name, int fallback) {
  auto it = r.params.find(name);
  if (it == r.params.end()) return fallback;
  try {
    // Text that is no number, or one too large for int, throws and gives the fallback; "2x" still
    // reads as 2.
    return std::stoi(it->second);
  } catch (...) {
    return fallback;
  }
}

std::string decodeBase64(const std::string& text) {
  std::string out(text.size(), '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (n < 0) return "";
  // EVP_DecodeBlock counts the bytes that padding stands for, so they are taken off here: "YQ=="
  // decodes to 3 bytes, less 2 for the padding, leaving "a".
  size_t pad = 0;
  for (auto it = text.rbegin(); it != text.rend() && *it == '='; ++it) ++pad;
  out.resize(static_cast<size_t>(n) - pad);
  return out;
}

SocialAnswer page(const nlohmann::json& all, const LoggedRequest& r, const std::string& base, int limit) {
  // The limit itself is still served: with 400, page 400 is answered and page 401 gets 422. A
  // limit of 0 means none.
  if (limit > 0 && param(r, "page", 1) > limit) {
    return {422, R"({"message":"In order to keep the API fast for everyone, pagination is limited for this resource."})", {}};
  }
  SocialAnswer a;
  nlohmann::json out;
  PageList(all, r.params, base, 30, 100, out, a.headers);
  a.body = out.dump();
  return a;
}

const nlohmann::json& social(const RepoModel& m) {
  // Static, because a reference to it is returned. An unseeded model holds null, on which value()
  // would throw, so callers get this empty object instead.
  static const nlohmann::json empty = nlohmann::json::object();
  return m.social.is_object() ? m.social : empty;
}

}  // namespace

std::optional<SocialAnswer> ServeSocialREST(const std::string& id, const LoggedRequest& r, const RepoModel& m,
                                            const std::string& base) {
  const nlohmann::json& s = social(m);
  if (id == "activity/list-stargazers-for-repo") {
    // With the star media type every entry carries starred_at; without it
    // GitHub lists the users alone.
    bool star = r.Header("Accept").find("application/vnd.github.star+json") != std::string::npos;
    nlohmann::json all = nlohmann::json::array();
    int n = 0;
    for (const auto& t : s.value("stargazers", nlohmann::json::array())) {
      // Users are numbered before paging, so they stay the same for any page size: with two to a
      // page, page 2 starts at fan3.
      nlohmann::json user = {{"login", "fan" + std::to_string(++n)}, {"id", n}, {"type", "User"}};
      all.push_back(star ? nlohmann::json{{"starred_at", t}, {"user", user}} : user);
    }
    return page(all, r, base, s.value("stargazer_page_limit", 400));
  }
  if (id == "repos/list-contributors") {
    nlohmann::json all = nlohmann::json::array();
    int n = 0;
    for (const auto& c : s.value("contributors", nlohmann::json::array())) {
      nlohmann::json row = c;
      // Both numbers replace whatever the seed gave: the first row gets id 1 and 99 contributions,
      // the second id 2 and 98.
      row["id"] = ++n;
      row["contributions"] = 100 - n;
      all.push_back(row);
    }
    return page(all, r, base, 0);
  }
  return std::nullopt;
}

std::optional<SocialAnswer> ServeSocialGraphQL(const std::string& body, const RepoModel& m) {
  auto req = nlohmann::json::parse(body, nullptr, false);
  if (req.is_discarded() || !req.is_object()) return std::nullopt;
  std::string query = req.value("query", "");
  const nlohmann::json& s = social(m);
  auto count = [](const nlohmann::json& v) { return nlohmann::json{{"totalCount", v}}; };
  // The first match wins, so a query naming both marker fields gets the statistics answer. Figures
  // missing from the seed count as 0.
  if (query.find("defaultBranchRef") != std::string::npos) {
    const auto stats = s.value("stats", nlohmann::json::object());
    nlohmann::json repo = {
        {"createdAt", stats.value("createdAt", "2021-03-04T05:06:07Z")},
        {"defaultBranchRef", {{"target", {{"history", count(stats.value("commits", 0))}}}}},
        {"openIssues", count(stats.value("openIssues", 0))},
        {"closedIssues", count(stats.value("closedIssues", 0))},
        {"openPRs", count(stats.value("openPRs", 0))},
        {"mergedPRs", count(stats.value("mergedPRs", 0))}};
    return SocialAnswer{200, nlohmann::json{{"data", {{"repository", repo}}}}.dump(), {}};
  }
  if (query.find("hasDiscussionsEnabled") != std::string::npos) {
    const auto d = s.value("discussions", nlohmann::json::object());
    nlohmann::json repo = {{"hasDiscussionsEnabled", d.value("enabled", false)}, {"discussions", count(d.value("count", 0))}};
    return SocialAnswer{200, nlohmann::json{{"data", {{"repository", repo}}}}.dump(), {}};
  }
  return std::nullopt;
}

// Tests the prefix only; a path below it that the model lacks is answered with 404 by
// ServeSocialWeb.
bool IsSocialWebPath(const std::string& path) { return path.rfind("/_web/", 0) == 0; }

SocialAnswer ServeSocialWeb(const std::string& path, const RepoModel& m) {
  const auto web = social(m).value("web", nlohmann::json::object());
  if (!web.contains(path)) return {404, "not found", {{"Content-Type", "text/plain"}}};
  const auto& page = web[path];
  // A base64 entry takes precedence over a plain body, which allows binary content such as images
  // in a JSON seed.
  std::string body = page.contains("base64") ? decodeBase64(page["base64"].get<std::string>()) : page.value("body", "");
  return {page.value("status", 200), body, {{"Content-Type", page.value("content_type", "text/html")}}};
}

}  // namespace vestak::standin
