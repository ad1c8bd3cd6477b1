#pragma once
// The stand-in's model of what the social cards read: the stargazers (with
// the star media type and a pagination limit), the contributors, the
// GraphQL statistics, discussions and sponsors, and a few public web pages
// (avatars, community services) below "/_web/". State lives in
// RepoModel::social:
//
//   {"stargazers": ["2024-01-02T10:00:00Z", ...],   // starred_at, oldest first
//    "stargazer_page_limit": 400,                    // pages past it answer 422
//    "contributors": [{"login": "alice", "type": "User", "avatar_url": "..."}],
//    "stats": {"createdAt": "...", "commits": 12, "openIssues": 1, ...},
//    "discussions": {"enabled": true, "count": 3},
//    "web": {"/_web/avatars/alice.png": {"status": 200, "content_type": "image/png", "base64": "..."}}}

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "test/standin/server.hpp"

namespace vestak::standin {

struct SocialAnswer {
  int status = 200;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

/// The stargazer and contributor listings; nothing for other operations.
/// `base` is the request's address without query (for Link headers).
std::optional<SocialAnswer> ServeSocialREST(const std::string& operation_id, const LoggedRequest& request,
                                            const RepoModel& model, const std::string& base);
/// The GraphQL queries of the social cards; nothing for others.
std::optional<SocialAnswer> ServeSocialGraphQL(const std::string& body, const RepoModel& model);
/// Whether a path is one of the public web pages of the model.
bool IsSocialWebPath(const std::string& path);
SocialAnswer ServeSocialWeb(const std::string& path, const RepoModel& model);

}  // namespace vestak::standin
