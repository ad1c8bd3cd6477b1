#pragma once
// The stand-in GitHub server: HTTPS on 127.0.0.1 with a certificate made
// for the run, an enterprise-style REST root at /api/v3/, scripted answers,
// a small repository model, a log of every request, and a check of every
// request against GitHub's REST description.
//
//   standin::Standin server;              // octo/hello, login octocat
//   ASSERT_FALSE(server.Start());
//   setenv("SSL_CERT_FILE", server.ca_file().c_str(), 1);
//   setenv("GH_HOST", server.host().c_str(), 1);
//   server.Script("GET", "/user", {{401, {}, R"({"message":"Bad credentials"})"}});
//   ... run the client ...
//   EXPECT_THAT(server.Violations(), IsEmpty());

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "internal/platform/error.hpp"
#include "test/standin/openapi.hpp"
#include "test/standin/wiki_git_model.hpp"

namespace vestak::standin {

/// One scripted answer.
struct Response {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;  // JSON text, or empty
  int delay_ms = 0;  // waits this long before answering
};

/// One request as received.
struct LoggedRequest {
  std::string method;
  std::string path;      // raw path as sent, "/api/v3/repos/o/r"
  std::string api_path;  // raw path below the REST root, "/repos/o/r" ("" outside it)
  std::string query;     // raw query text without "?"
  std::multimap<std::string, std::string> params;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  int remote_port = 0;

  /// The first value of a header (any letter case), "" when absent.
  std::string Header(const std::string& name) const;
  bool HasHeader(const std::string& name) const;
};

/// The repository model the default handlers serve and change.
struct RepoModel {
  std::string login = "octocat";
  nlohmann::json user;        // GET /user
  nlohmann::json repository;  // GET /repos/{owner}/{repo}
  nlohmann::json labels = nlohmann::json::array();     // {name, color, description}
  nlohmann::json variables = nlohmann::json::array();  // {name, value, created_at, updated_at}
  std::map<std::string, std::string> licences;         // key -> body
  /// Workflow permissions and security switches (repo_settings_model.hpp).
  nlohmann::json settings;
  /// The Pages site, environment and branches (pages_model.hpp).
  nlohmann::json pages;
  /// Stargazers, contributors, GraphQL figures and web pages (social_model.hpp).
  nlohmann::json social;
};

struct Options {
  std::string owner = "octo";
  std::string repo = "hello";
  std::string login = "octocat";
  /// The token requests must carry ("token X" or "Bearer X"); empty accepts
  /// any request.
  std::string token = "standin-token";
  /// Sent as X-OAuth-Scopes on every answer.
  std::string scopes = "repo, workflow";
  /// Where the CA file goes; empty: a new temporary directory, removed by Stop.
  std::string dir;
  /// The REST description; empty: the copy in the project's test data.
  std::string description;
  /// Refuse body properties an object schema does not list even where it
  /// does not say `additionalProperties: false` (GitHub ignores them, but
  /// they are misspellings or settings that never take effect).
  bool strict_properties = true;
  /// Waits this long before every answer of GitHub's routes, as a network
  /// round trip would (for benchmarks); 0 answers at once.
  int latency_ms = 0;
  /// The port to serve on; 0: a free one.
  int port = 0;
};

class Standin {
 public:
  explicit Standin(Options options = {});
  ~Standin();
  Standin(const Standin&) = delete;
  Standin& operator=(const Standin&) = delete;

  /// Makes the certificates, writes the CA file and starts serving on a
  /// free port.
  Error Start();
  void Stop();

  int port() const { return port_; }
  /// "127.0.0.1:PORT", the GitHub host of the stand-in.
  std::string host() const;
  /// The CA certificate file, for SSL_CERT_FILE.
  const std::string& ca_file() const { return ca_file_; }
  /// "https://127.0.0.1:PORT/api/v3/".
  std::string api_root() const;
  /// "https://127.0.0.1:PORT/OWNER/REPO.git", for a test repository's origin.
  std::string remote_url() const;
  const Options& options() const { return options_; }

  /// Answers requests of `method` on `api_path` (below the REST root,
  /// without query, e.g. "/repos/octo/hello/labels") with the responses in
  /// order; the last one keeps answering. Scripted requests are still
  /// checked against the description.
  void Script(const std::string& method, const std::string& api_path, std::vector<Response> responses);
  /// Scripts the GraphQL endpoint.
  void ScriptGraphQL(std::vector<Response> responses);
  void ClearScripts();

  /// Every request so far (control requests excluded), in order.
  std::vector<LoggedRequest> Log() const;
  /// The requests of one method and api path.
  std::vector<LoggedRequest> Requests(const std::string& method, const std::string& api_path) const;
  /// Every request the REST description does not allow, in order.
  std::vector<std::string> Violations() const;
  /// Forgets the log and the violations.
  void ClearLog();
  /// A hook called with every violation as it is found.
  void OnViolation(std::function<void(const std::string&)> hook);

  /// The wiki repositories, served at /OWNER/REPO.wiki.git/ (kept in
  /// DIR/wikis).
  WikiGitServer& wiki_git() { return wiki_git_; }
  /// "https://127.0.0.1:PORT/OWNER/REPO.wiki.git".
  std::string wiki_url() const;

  /// Reads or changes the model under the server's lock.
  void WithModel(const std::function<void(RepoModel&)>& f);
  nlohmann::json ModelJSON() const;
  /// Loads a seed: {"user": {...}, "repository": {...}, "labels": [...],
  /// "variables": [...], "settings": {...}, "pages": {...}, "social":
  /// {...}, "licences": {"mit": "..."}};
  /// keys given replace the model's ("settings" key by key, over the
  /// default state of repo_settings_model.hpp).
  Error Seed(const nlohmann::json& seed);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  Options options_;
  WikiGitServer wiki_git_;
  int port_ = 0;
  std::string ca_file_;
  std::string dir_;
  bool own_dir_ = false;
};

/// One page of a listing as GitHub answers it: the `per_page` (default and
/// maximum given) and `page` parameters, and the Link header of the
/// neighbouring pages below `base` (the request's address without query).
void PageList(const nlohmann::json& all, const std::multimap<std::string, std::string>& params, const std::string& base,
              int default_per_page, int max_per_page, nlohmann::json& out,
              std::vector<std::pair<std::string, std::string>>& headers);

/// The path of the project's copy of the REST description.
std::string DefaultDescriptionPath();

}  // namespace vestak::standin
