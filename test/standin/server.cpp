#include "test/standin/server.hpp"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include <httplib.h>

#include "internal/platform/text.hpp"
#include "test/standin/actions_model.hpp"
#include "test/standin/cert.hpp"
#include "test/standin/pages_model.hpp"
#include "test/standin/repo_settings_model.hpp"
#include "test/standin/ruleset_model.hpp"
#include "test/standin/setups_model.hpp"
#include "test/standin/social_model.hpp"

namespace vestak::standin {

namespace {

const char* kDocs = "https://docs.github.com/rest";

// Holds an answer until its deadline. A plain sleep wakes a little late,
// by up to a millisecond on a busy or virtual machine, which over twenty
// requests would add more to a run than its whole allowance; so the last
// stretch is waited out by yielding, and the latency counts from the
// request's arrival, the time spent checking it included, as a network's
// would.
void waitUntil(std::chrono::steady_clock::time_point deadline) {
  constexpr auto kSpin = std::chrono::milliseconds(2);
  // With a latency of 20 ms the thread sleeps until 18 ms after arrival and yields through the
  // last 2 ms. Waits shorter than that are spent yielding altogether.
  if (std::chrono::steady_clock::now() + kSpin < deadline) std::this_thread::sleep_until(deadline - kSpin);
  while (std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
}

// The [year] and [fullname] placeholders are part of the served text; nothing here fills them in.
const char* kMITBody =
    "MIT License\n\nCopyright (c) [year] [fullname]\n\nPermission is hereby granted, free of charge, to any person "
    "obtaining a copy\nof this software and associated documentation files (the \"Software\"), to deal\nin the "
    "Software without restriction, including without limitation the rights\nto use, copy, modify, merge, publish, "
    "distribute, sublicense, and/or sell\ncopies of the Software, and to permit persons to whom the Software is\n"
    "furnished to do so, subject to the following conditions:\n\nThe above copyright notice and this permission "
    "notice shall be included in all\ncopies or substantial portions of the Software.\n\nTHE SOFTWARE IS PROVIDED "
    "\"AS IS\", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR\nIMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF "
    "MERCHANTABILITY,\nFITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO EVENT SHALL THE\nAUTHORS OR "
    "COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER\nLIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT "
    "OR OTHERWISE, ARISING FROM,\nOUT OF OR IN CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS IN THE\n"
    "SOFTWARE.\n";

// The starting repository for a model that has none. It needs the host because html_url contains
// the port, which is unknown until Start has bound one.
nlohmann::json defaultRepository(const Options& o, const std::string& host) {
  return {
      {"id", 1},
      {"node_id", "R_kgDOstandin"},
      {"name", o.repo},
      {"full_name", o.owner + "/" + o.repo},
      {"owner", {{"login", o.owner}, {"id", 2}, {"type", "User"}}},
      {"private", false},
      {"visibility", "public"},
      {"description", ""},
      {"homepage", ""},
      {"html_url", "https://" + host + "/" + o.owner + "/" + o.repo},
      {"default_branch", "main"},
      {"archived", false},
      {"fork", false},
      {"has_issues", true},
      {"has_projects", true},
      {"has_wiki", true},
      {"has_discussions", false},
      {"allow_squash_merge", true},
      {"allow_merge_commit", true},
      {"allow_rebase_merge", true},
      {"allow_auto_merge", false},
      {"allow_update_branch", false},
      {"delete_branch_on_merge", false},
      {"web_commit_signoff_required", false},
      {"squash_merge_commit_title", "COMMIT_OR_PR_TITLE"},
      {"squash_merge_commit_message", "COMMIT_MESSAGES"},
      {"merge_commit_title", "MERGE_MESSAGE"},
      {"merge_commit_message", "PR_TITLE"},
      {"topics", nlohmann::json::array()},
      {"permissions", {{"admin", true}, {"maintain", true}, {"push", true}, {"triage", true}, {"pull", true}}},
      {"security_and_analysis",
       {{"secret_scanning", {{"status", "disabled"}}},
        {"secret_scanning_push_protection", {{"status", "disabled"}}},
        {"secret_scanning_non_provider_patterns", {{"status", "disabled"}}}}},
  };
}

// Current UTC time to the second, in the same form as 2026-01-01T00:00:00Z.
std::string nowText() {
  std::time_t t = std::time(nullptr);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&t));
  return buf;
}

// Returns the fallback when the parameter is missing, does not start with a number or overflows an
// int. Parsing stops at the first other character, so "12abc" gives 12.
int serverIntParam(const std::multimap<std::string, std::string>& params, const char* name, int fallback) {
  auto it = params.find(name);
  if (it == params.end()) return fallback;
  try {
    return std::stoi(it->second);
  } catch (...) {
    return fallback;
  }
}

}  // namespace

// The first match wins, ignoring case. An absent header and an empty one both give "", so use
// HasHeader to tell them apart.
std::string LoggedRequest::Header(const std::string& name) const {
  for (const auto& [n, v] : headers) {
    if (platform::EqualFoldASCII(n, name)) return v;
  }
  return "";
}

bool LoggedRequest::HasHeader(const std::string& name) const {
  for (const auto& [n, v] : headers) {
    if (platform::EqualFoldASCII(n, name)) return true;
  }
  return false;
}

std::string DefaultDescriptionPath() {
#ifdef VESTAK_SOURCE_DIR
  return std::string(VESTAK_SOURCE_DIR) + "/test/data/github-rest-openapi-subset.json";
#else
  // Without the build definition the path is relative, so it resolves only from a suitable working
  // directory.
  return "test/data/github-rest-openapi-subset.json";
#endif
}

// Start fills the certificates, server and description before the listening thread exists, and
// handlers read the description without locking. Everything declared below the mutex is touched by
// several threads and needs it held.
struct Standin::Impl {
  Certificates certs;
  std::unique_ptr<httplib::SSLServer> server;
  std::thread thread;
  RestDescription description;

  mutable std::mutex mu;
  RepoModel model;
  // Keyed by method and API path, the latter without the /api/v3 root. script_pos holds the index
  // of the next answer under the same key.
  std::map<std::pair<std::string, std::string>, std::vector<Response>> scripts;
  std::map<std::pair<std::string, std::string>, size_t> script_pos;
  std::vector<Response> graphql;
  size_t graphql_pos = 0;
  std::vector<LoggedRequest> log;
  std::vector<std::string> violations;
  std::function<void(const std::string&)> hook;
};

// Sets up only what does not depend on the port. The repository stays null until something needs
// it.
Standin::Standin(Options options) : impl_(std::make_unique<Impl>()), options_(std::move(options)) {
  impl_->model.login = options_.login;
  impl_->model.user = {{"login", options_.login}, {"id", 1}, {"type", "User"}, {"name", "The Octocat"}};
  impl_->model.licences["mit"] = kMITBody;
}

// The server thread uses Impl through a raw pointer, so it has to be joined before the members go
// away.
Standin::~Standin() { Stop(); }

// The URLs below are built on this, so they are meaningful only once Start has set the port.
std::string Standin::host() const { return "127.0.0.1:" + std::to_string(port_); }
std::string Standin::api_root() const { return "https://" + host() + "/api/v3/"; }
std::string Standin::wiki_url() const {
  return "https://" + host() + "/" + options_.owner + "/" + options_.repo + ".wiki.git";
}
std::string Standin::remote_url() const {
  return "https://" + host() + "/" + options_.owner + "/" + options_.repo + ".git";
}

// Returns at the first step that fails. A directory made by then is left for Stop, which the
// destructor also calls, to remove.
Error Standin::Start() {
  std::string desc_path = options_.description.empty() ? DefaultDescriptionPath() : options_.description;
  auto desc = RestDescription::Load(desc_path);
  if (!desc.ok()) return desc.error();
  impl_->description = std::move(*desc);

  dir_ = options_.dir;
  if (dir_.empty()) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vestak-standin-XXXXXX").string();
    // mkdtemp replaces the X characters inside the string itself, so the real name is read back
    // from tmpl.
    if (!mkdtemp(tmpl.data())) return Error::New("creating the stand-in directory");
    dir_ = tmpl;
    // Marks the directory as ours, so that Stop deletes it; one named in the options is left in
    // place.
    own_dir_ = true;
  }
  auto certs = Certificates::Make();
  if (!certs.ok()) return certs.error();
  impl_->certs = std::move(*certs);
  // Clients need this file to accept the server's certificate, so it is written before the server
  // can take a connection.
  ca_file_ = dir_ + "/standin-ca.pem";
  if (Error err = impl_->certs.WriteCA(ca_file_)) return err;

  impl_->server = std::make_unique<httplib::SSLServer>(impl_->certs.server_cert(), impl_->certs.server_key());
  // The constructor does not report a bad certificate or key; is_valid is the only sign of it.
  if (!impl_->server->is_valid()) return Error::New("starting the stand-in: TLS setup failed");
  // A connection may carry up to 1000 requests and stay idle for 30 seconds, so clients can reuse
  // it.
  impl_->server->set_keep_alive_max_count(1000);
  impl_->server->set_keep_alive_timeout(30);
  // An answer goes out as two TLS records (head, then body); without this
  // the second waits for the client's delayed acknowledgement, about 40 ms
  // a request, which GitHub's servers do not add.
  impl_->server->set_tcp_nodelay(true);

  Impl* impl = impl_.get();
  // Runs on the server library's worker threads, several at a time, so shared state is reached
  // only under the lock.
  auto handler = [this, impl](const httplib::Request& req, httplib::Response& res) {
    const auto arrived = std::chrono::steady_clock::now();
    std::string target = req.target;
    // For "/a?x=1" the path is "/a" and the query "x=1". Both stay percent-encoded here, while
    // params holds the decoded values.
    std::string raw_path = target.substr(0, target.find('?'));
    std::string query = target.find('?') == std::string::npos ? "" : target.substr(target.find('?') + 1);
    std::multimap<std::string, std::string> params(req.params.begin(), req.params.end());
    std::string method = req.method;

    // Builds REST, control and social answers alike, starting from the usual GitHub headers, which
    // the given ones may override.
    auto reply = [&](int status, const std::string& body, const std::vector<std::pair<std::string, std::string>>& headers = {}) {
      res.status = status;
      res.set_header("X-OAuth-Scopes", options_.scopes);
      res.set_header("X-GitHub-Media-Type", "github.v3; format=json");
      res.set_header("X-RateLimit-Limit", "5000");
      res.set_header("X-RateLimit-Remaining", "4999");
      std::string content_type = "application/json; charset=utf-8";
      for (const auto& [n, v] : headers) {
        if (platform::EqualFoldASCII(n, "Content-Type")) {
          content_type = v;
        } else {
          // set_header adds a second header of the same name instead of replacing it, so a
          // scripted rate limit would otherwise go out next to the default one.
          if (res.has_header(n.c_str())) {
            // replace
            auto range = res.headers.equal_range(n);
            res.headers.erase(range.first, range.second);
          }
          res.set_header(n.c_str(), v);
        }
      }
      // Answers with 204 or 304 must not carry a body.
      if (status != 204 && status != 304) res.set_content(body, content_type.c_str());
    };

    // Git traffic is answered before logging and checking, so it neither shows up in the log nor
    // counts as a violation.
    if (auto wiki = wiki_git_.Serve(method, raw_path, query, {req.headers.begin(), req.headers.end()}, req.body)) {
      res.status = wiki->status;
      std::string type = "application/octet-stream";
      for (const auto& [n, v] : wiki->headers) {
        if (platform::EqualFoldASCII(n, "Content-Type")) type = v;
        else res.set_header(n.c_str(), v);
      }
      return res.set_content(wiki->body, type.c_str());
    }

    // Control requests of the test harness.
    if (raw_path.rfind("/_standin/", 0) == 0) {
      // Control requests return from this block before the logging below, so reading the log does
      // not change it.
      std::lock_guard<std::mutex> lock(impl->mu);
      if (raw_path == "/_standin/violations") return reply(200, nlohmann::json(impl->violations).dump());
      if (raw_path == "/_standin/log") {
        nlohmann::json out = nlohmann::json::array();
        for (const auto& r : impl->log) {
          nlohmann::json headers = nlohmann::json::array();
          for (const auto& [n, v] : r.headers) headers.push_back({n, v});
          out.push_back({{"method", r.method}, {"path", r.path}, {"api_path", r.api_path}, {"query", r.query},
                         {"headers", headers}, {"body", r.body}, {"remote_port", r.remote_port}});
        }
        return reply(200, out.dump());
      }
      if (raw_path == "/_standin/model") {
        nlohmann::json m = {{"user", impl->model.user}, {"repository", impl->model.repository},
                            {"labels", impl->model.labels}, {"variables", impl->model.variables},
                            {"settings", impl->model.settings}};
        return reply(200, m.dump());
      }
      if (raw_path == "/_standin/script" && method == "POST") {
        // The last argument turns exceptions off; broken JSON comes back as a discarded value,
        // which the next line turns into a 400.
        auto j = nlohmann::json::parse(req.body, nullptr, false);
        if (j.is_discarded() || !j.is_object()) return reply(400, MessageBody("bad script"));
        std::vector<Response> seq;
        for (const auto& r : j.value("responses", nlohmann::json::array())) {
          Response resp;
          resp.status = r.value("status", 200);
          if (r.contains("headers")) {
            for (const auto& [k, v] : r["headers"].items()) resp.headers.emplace_back(k, v.get<std::string>());
          }
          // A string is sent as it stands, which allows bodies that are not JSON. Any other value
          // is sent as its JSON text.
          if (r.contains("body")) resp.body = r["body"].is_string() ? r["body"].get<std::string>() : r["body"].dump();
          seq.push_back(std::move(resp));
        }
        auto key = std::make_pair(j.value("method", "GET"), j.value("path", ""));
        impl->scripts[key] = std::move(seq);
        // A new script starts at its first answer, even if an earlier one for the same key was
        // partly used.
        impl->script_pos[key] = 0;
        return reply(204, "");
      }
      if (raw_path == "/_standin/clear" && method == "POST") {
        // Scripts and the model survive; only what was recorded about past requests goes.
        impl->log.clear();
        impl->violations.clear();
        return reply(204, "");
      }
      return reply(404, MessageBody("Not Found"));
    }

    // Like wiki traffic, these pages are neither logged nor checked.
    if (IsSocialWebPath(raw_path)) {
      std::lock_guard<std::mutex> lock(impl->mu);
      SocialAnswer a = ServeSocialWeb(raw_path, impl->model);
      return reply(a.status, a.body, a.headers);
    }

    LoggedRequest entry;
    entry.method = method;
    entry.path = raw_path;
    entry.query = query;
    entry.params = params;
    for (const auto& [n, v] : req.headers) {
      // The server library adds these entries to the request itself. The client never sent them,
      // so they stay out of the log.
      if (platform::EqualFoldASCII(n, "REMOTE_ADDR") || platform::EqualFoldASCII(n, "REMOTE_PORT") ||
          platform::EqualFoldASCII(n, "LOCAL_ADDR") || platform::EqualFoldASCII(n, "LOCAL_PORT")) {
        continue;
      }
      entry.headers.emplace_back(n, v);
    }
    entry.body = req.body;
    entry.remote_port = req.remote_port;
    const std::string root = "/api/v3";
    bool in_rest = raw_path.rfind(root + "/", 0) == 0;
    // Keeps the leading slash: "/api/v3/repos/octo/hello" becomes "/repos/octo/hello". It stays
    // empty for requests outside the REST root.
    if (in_rest) entry.api_path = raw_path.substr(root.size());

    std::vector<std::string> found;
    CheckResult check;
    bool graphql = raw_path == "/api/graphql" && method == "POST";
    if (in_rest) {
      check = impl->description.Check(method, entry.api_path, params, req.get_header_value("Content-Type"), req.body,
                                      options_.strict_properties);
      found = check.violations;
    } else if (!graphql) {
      // Any path other than the REST root and the GraphQL endpoint is a violation and gets a 404.
      found.push_back(method + " " + raw_path + ": outside the REST root /api/v3/");
      check.status = 404;
    }
    if (!req.has_header("User-Agent") || req.get_header_value("User-Agent").empty()) {
      found.push_back(method + " " + raw_path + ": no User-Agent header (GitHub refuses such requests)");
      // A status already set by the description check takes precedence over this one.
      if (!check.status) check.status = 403;
    }

    std::optional<Response> scripted;
    std::function<void(const std::string&)> hook;
    {
      // The lock covers only the bookkeeping. The hook and the answer are copied out, so the waits
      // below do not hold up other requests, and a hook may call Log or Violations without
      // deadlocking.
      std::lock_guard<std::mutex> lock(impl->mu);
      impl->log.push_back(entry);
      for (const auto& v : found) impl->violations.push_back(v);
      hook = impl->hook;
      if (graphql) {
        if (!impl->graphql.empty()) {
          size_t& pos = impl->graphql_pos;
          // The last answer repeats once the list is used up: with two answers, three requests get
          // the first, the second and the second again.
          scripted = impl->graphql[std::min(pos, impl->graphql.size() - 1)];
          pos++;
        }
      } else {
        auto key = std::make_pair(method, entry.api_path);
        auto it = impl->scripts.find(key);
        if (it != impl->scripts.end() && !it->second.empty()) {
          size_t& pos = impl->script_pos[key];
          // Same rule as for GraphQL, with a position of its own for each method and path.
          scripted = it->second[std::min(pos, it->second.size() - 1)];
          pos++;
        }
      }
    }
    if (hook) {
      // Called on the worker thread after the violation was recorded, so the hook can already find
      // it in Violations.
      for (const auto& v : found) hook(v);
    }
    if (options_.latency_ms > 0) waitUntil(arrived + std::chrono::milliseconds(options_.latency_ms));
    // A violation wins over a scripted answer, though the script has already moved on by one. Only
    // the first violation is quoted to the client; all of them are recorded.
    if (!found.empty()) {
      std::string text = found.front();
      if (check.status == 404) return reply(404, MessageBody("Not Found"));
      // 422 stands in when the check reported a violation without choosing a status.
      return reply(check.status ? check.status : 422, MessageBody("Invalid request.\n\n" + text));
    }
    // Scripts come before the token check, so a scripted answer is sent whatever credentials the
    // request has.
    if (scripted) {
      // This delay comes on top of the general latency, which has already been waited out.
      if (scripted->delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(scripted->delay_ms));
      return reply(scripted->status, scripted->body, scripted->headers);
    }
    if (graphql) {
      std::lock_guard<std::mutex> lock(impl->mu);
      // GraphQL requests without a script go to the social model. If it has no answer, the client
      // gets a 200 with an errors list, the way GraphQL reports failures.
      if (auto a = ServeSocialGraphQL(req.body, impl->model)) return reply(a->status, a->body);
      return reply(200, R"({"data":null,"errors":[{"message":"no GraphQL answer scripted"}]})");
    }

    // Authorisation.
    if (!options_.token.empty()) {
      std::string auth = req.get_header_value("Authorization");
      if (auth.empty()) return reply(401, MessageBody("Requires authentication"));
      std::string given;
      if (auth.rfind("token ", 0) == 0) given = auth.substr(6);
      else if (auth.rfind("Bearer ", 0) == 0) given = auth.substr(7);
      if (given != options_.token) return reply(401, MessageBody("Bad credentials"));
    }

    // The model.
    const Operation& op = *check.match.operation;
    const auto& pp = check.match.path_params;
    // Only one repository exists. Its names are compared without regard to case, and any other
    // repository is a 404.
    if (pp.count("owner") && pp.count("repo") &&
        !(platform::EqualFoldASCII(pp.at("owner"), options_.owner) &&
          platform::EqualFoldASCII(pp.at("repo"), options_.repo))) {
      return reply(404, MessageBody("Not Found"));
    }
    // Held until the handler returns, so each read and change of the model is one step to other
    // requests, and the Serve functions below run under it.
    std::lock_guard<std::mutex> lock(impl->mu);
    RepoModel& m = impl->model;
    const std::string& id = op.operation_id;
    // An empty body becomes JSON null and a malformed one a discarded value; neither is an object,
    // which the update branches test for.
    auto body = nlohmann::json::parse(req.body.empty() ? "null" : req.body, nullptr, false);
    // The address without its query, from which the paging links are built.
    std::string base = "https://" + host() + "/api/v3" + entry.api_path;
    auto page = [&](const nlohmann::json& all, int default_per_page, int max_per_page, nlohmann::json& out,
                    std::vector<std::pair<std::string, std::string>>& headers) {
      PageList(all, params, base, default_per_page, max_per_page, out, headers);
    };
    // Returns a pointer into the list so that callers can edit the entry in place. Appending to
    // the list invalidates it.
    auto findNamed = [](nlohmann::json& list, const std::string& name, bool fold) -> nlohmann::json* {
      for (auto& item : list) {
        std::string n = item.value("name", "");
        if (fold ? platform::EqualFoldASCII(n, name) : n == name) return &item;
      }
      return nullptr;
    };

    if (id == "users/get-authenticated") {
      nlohmann::json user = m.user;
      // The separate login field has the last word over the one inside the user object.
      user["login"] = m.login;
      return reply(200, user.dump());
    }
    if (id == "licenses/get") {
      auto it = m.licences.find(platform::LowerASCII(pp.at("license")));
      if (it == m.licences.end()) return reply(404, MessageBody("Not Found"));
      nlohmann::json lic = {{"key", it->first}, {"name", it->first}, {"spdx_id", it->first}, {"body", it->second}};
      return reply(200, lic.dump());
    }
    // Everything below may take the repository to be present. It is created this late because the
    // port is now known.
    if (m.repository.is_null()) m.repository = defaultRepository(options_, host());
    if (id == "repos/get") return reply(200, m.repository.dump());
    if (id == "repos/update") {
      if (body.is_object()) {
        for (const auto& [k, v] : body.items()) {
          if (k == "security_and_analysis" && v.is_object()) {
            // Merged one feature at a time, so switching on secret scanning does not drop the push
            // protection entry. Other members are replaced whole.
            for (const auto& [sk, sv] : v.items()) m.repository["security_and_analysis"][sk] = sv;
          } else {
            m.repository[k] = v;
          }
        }
        // Keeps full_name in step with a new name.
        if (body.contains("name")) m.repository["full_name"] = options_.owner + "/" + body["name"].get<std::string>();
      }
      return reply(200, m.repository.dump());
    }
    if (id == "issues/list-labels-for-repo") {
      nlohmann::json out;
      std::vector<std::pair<std::string, std::string>> headers;
      // 30 labels a page unless asked otherwise, at most 100.
      page(m.labels, 30, 100, out, headers);
      return reply(200, out.dump(), headers);
    }
    if (id == "issues/create-label") {
      std::string name = body.value("name", "");
      // Names collide regardless of case: with "bug" stored, creating "Bug" gives a 422.
      if (findNamed(m.labels, name, true)) {
        nlohmann::json err = {{"message", "Validation Failed"},
                              {"errors", {{{"resource", "Label"}, {"code", "already_exists"}, {"field", "name"}}}},
                              {"documentation_url", kDocs}};
        return reply(422, err.dump());
      }
      // The id follows the list length, so the fourth label gets 4. A description that is missing
      // or not a string is stored as null.
      nlohmann::json label = {{"id", int(m.labels.size()) + 1}, {"name", name}, {"color", body.value("color", "ededed")},
                              {"description", body.contains("description") && body["description"].is_string() ? body["description"] : nlohmann::json()},
                              {"default", false}};
      m.labels.push_back(label);
      return reply(201, label.dump());
    }
    if (id == "issues/get-label" || id == "issues/update-label") {
      nlohmann::json* label = findNamed(m.labels, pp.at("name"), true);
      if (!label) return reply(404, MessageBody("Not Found"));
      if (id == "issues/update-label" && body.is_object()) {
        // The new name arrives as "new_name", since "name" in the path picks the label. Fields
        // left out keep their values.
        if (body.contains("new_name")) (*label)["name"] = body["new_name"];
        if (body.contains("color")) (*label)["color"] = body["color"];
        if (body.contains("description")) (*label)["description"] = body["description"];
      }
      return reply(200, label->dump());
    }
    if (id == "actions/list-repo-variables") {
      nlohmann::json out;
      std::vector<std::pair<std::string, std::string>> headers;
      // Variables use smaller pages than labels: 10 by default and 30 at most. total_count still
      // counts the whole list, not the page.
      page(m.variables, 10, 30, out, headers);
      return reply(200, nlohmann::json{{"total_count", m.variables.size()}, {"variables", out}}.dump(), headers);
    }
    if (id == "actions/create-repo-variable") {
      std::string name = body.value("name", "");
      // A duplicate variable is a 409, where a duplicate label is a 422.
      if (findNamed(m.variables, name, true)) return reply(409, MessageBody("Already exists - Variable already exists"));
      m.variables.push_back({{"name", name}, {"value", body.value("value", "")}, {"created_at", nowText()}, {"updated_at", nowText()}});
      return reply(201, "{}");
    }
    if (id == "actions/get-repo-variable" || id == "actions/update-repo-variable") {
      nlohmann::json* var = findNamed(m.variables, pp.at("name"), true);
      if (!var) return reply(404, MessageBody("Not Found"));
      if (id == "actions/get-repo-variable") return reply(200, var->dump());
      if (body.contains("name")) (*var)["name"] = body["name"];
      if (body.contains("value")) (*var)["value"] = body["value"];
      (*var)["updated_at"] = nowText();
      return reply(204, "");
    }
    // Each of these returns nothing for an operation it does not handle, and the first to answer
    // ends the chain.
    if (auto answer = ServeRepoSettings(id, body, m)) return reply(answer->status, answer->body);
    if (auto answer = ServeSocialREST(id, entry, m, base)) return reply(answer->status, answer->body, answer->headers);
    if (auto answer = ServeSetups(id, body, m)) return reply(answer->status, answer->body);
    if (auto answer = ServeActions(id, body, m)) return reply(answer->status, answer->body);
    if (auto answer = ServeRulesets(id, pp, params, body, m)) return reply(answer->status, answer->body);
    if (auto answer = ServePages(id, pp, params, body, m, options_.owner, options_.repo)) {
      return reply(answer->status, answer->body);
    }
    // The operation is in the description but no model handles it. That is a plain 404, not a
    // violation.
    return reply(404, MessageBody("Not Found"));
  };
  // One handler takes every path for these five methods, so all routing happens inside it.
  impl_->server->Get(".*", handler);
  impl_->server->Post(".*", handler);
  impl_->server->Put(".*", handler);
  impl_->server->Patch(".*", handler);
  impl_->server->Delete(".*", handler);

  // The wikis live under dir_, so they disappear with it when Stop removes a temporary directory.
  wiki_git_.Configure(dir_ + "/wikis", options_.token);
  if (options_.port > 0) {
    // A fixed port that cannot be bound becomes -1, which the test below reports just like a
    // failed search for a free one.
    port_ = impl_->server->bind_to_port("127.0.0.1", options_.port) ? options_.port : -1;
  } else {
    port_ = impl_->server->bind_to_any_port("127.0.0.1");
  }
  if (port_ <= 0) return Error::New("starting the stand-in: no free port on 127.0.0.1");
  // Binding comes first, so port_ is final before the thread starts and handlers can build
  // addresses from it.
  impl_->thread = std::thread([impl] { impl->server->listen_after_bind(); });
  // Waits up to about one second, 500 rounds of 2 ms, so that a caller can connect as soon as
  // Start returns.
  for (int i = 0; i < 500 && !impl_->server->is_running(); i++) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (!impl_->server->is_running()) return Error::New("starting the stand-in: the server did not start");
  return Error();
}

// A second call finds no server and no owned directory, and does nothing.
void Standin::Stop() {
  if (impl_ && impl_->server) {
    // The order matters: stop makes the listening call return, join waits for the thread, and only
    // then may the server be destroyed.
    impl_->server->stop();
    if (impl_->thread.joinable()) impl_->thread.join();
    impl_->server.reset();
  }
  if (own_dir_ && !dir_.empty()) {
    std::error_code ec;
    // With an error code passed in, a failed removal does not throw, which matters because the
    // destructor runs this.
    std::filesystem::remove_all(dir_, ec);
    own_dir_ = false;
  }
}

// Replaces any script for the same method and path and starts from its first answer. An empty list
// hands the endpoint back to the model.
void Standin::Script(const std::string& method, const std::string& api_path, std::vector<Response> responses) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  auto key = std::make_pair(method, api_path);
  impl_->scripts[key] = std::move(responses);
  impl_->script_pos[key] = 0;
}

// One sequence serves all GraphQL requests, whatever their query.
void Standin::ScriptGraphQL(std::vector<Response> responses) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->graphql = std::move(responses);
  impl_->graphql_pos = 0;
}

void Standin::ClearScripts() {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->scripts.clear();
  impl_->script_pos.clear();
  // The GraphQL position can stay: it is not read while the list is empty, and ScriptGraphQL sets
  // it to zero.
  impl_->graphql.clear();
}

// Returns a copy, so the caller can walk it while requests keep arriving.
std::vector<LoggedRequest> Standin::Log() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->log;
}

// Filters a copy of the log by exact match. The path has a leading slash and neither the root nor
// a query, as in "/repos/octo/hello".
std::vector<LoggedRequest> Standin::Requests(const std::string& method, const std::string& api_path) const {
  std::vector<LoggedRequest> out;
  for (const auto& r : Log()) {
    if (r.method == method && r.api_path == api_path) out.push_back(r);
  }
  return out;
}

std::vector<std::string> Standin::Violations() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->violations;
}

// Scripts, model and hook stay as they are.
void Standin::ClearLog() {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->log.clear();
  impl_->violations.clear();
}

// The hook runs on worker threads, possibly on several at once. An empty function switches it off.
void Standin::OnViolation(std::function<void(const std::string&)> hook) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->hook = std::move(hook);
}

// The callback runs with the lock held, so calling Log, Seed or another locking method from inside
// it would deadlock.
void Standin::WithModel(const std::function<void(RepoModel&)>& f) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  // Before Start the port is 0 and the repository is left null, so that its address is not fixed
  // without the real port.
  if (impl_->model.repository.is_null() && port_) impl_->model.repository = defaultRepository(options_, host());
  f(impl_->model);
}

// The same five members as the control endpoint gives. Pages, social state and licences are not
// among them.
nlohmann::json Standin::ModelJSON() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return {{"user", impl_->model.user},
          {"repository", impl_->model.repository},
          {"labels", impl_->model.labels},
          {"variables", impl_->model.variables},
          {"settings", impl_->model.settings}};
}

// Sections are checked and applied one after another, so an error in a later one leaves the
// earlier ones in effect.
Error Standin::Seed(const nlohmann::json& seed) {
  if (!seed.is_object()) return Error::New("the seed must be a JSON object");
  std::lock_guard<std::mutex> lock(impl_->mu);
  RepoModel& m = impl_->model;
  if (seed.contains("user")) {
    m.user = seed["user"];
    // Keeps the separate login in step, since it overrides the user object when the user is read.
    if (m.user.contains("login") && m.user["login"].is_string()) m.login = m.user["login"];
  }
  if (seed.contains("repository")) {
    if (m.repository.is_null()) m.repository = defaultRepository(options_, port_ ? host() : "127.0.0.1");
    // Laid over the defaults by top-level key, so a seed needs to name only what differs.
    for (const auto& [k, v] : seed["repository"].items()) m.repository[k] = v;
  }
  if (seed.contains("labels")) {
    if (!seed["labels"].is_array()) return Error::New("seed: \"labels\" must be a list");
    // Lists replace what was there, unlike the mappings, which are merged by key.
    m.labels = seed["labels"];
  }
  if (seed.contains("variables")) {
    if (!seed["variables"].is_array()) return Error::New("seed: \"variables\" must be a list");
    m.variables = seed["variables"];
  }
  if (seed.contains("settings")) {
    if (!seed["settings"].is_object()) return Error::New("seed: \"settings\" must be a mapping");
    if (!m.settings.is_object()) m.settings = DefaultRepoSettingsState();
    // A nested object is replaced whole, so a seeded "workflow_permissions" has to be complete.
    for (const auto& [k, v] : seed["settings"].items()) m.settings[k] = v;
  }
  if (seed.contains("pages")) {
    if (!seed["pages"].is_object()) return Error::New("seed: \"pages\" must be a mapping");
    // Defaults first, as for the settings, so that unnamed members have values.
    if (!m.pages.is_object()) m.pages = DefaultPagesState();
    for (const auto& [k, v] : seed["pages"].items()) m.pages[k] = v;
  }
  if (seed.contains("social")) m.social = seed["social"];
  if (seed.contains("licences") && seed["licences"].is_object()) {
    // Keys are stored in lower case because the licence lookup lowers the requested name.
    for (const auto& [k, v] : seed["licences"].items()) m.licences[platform::LowerASCII(k)] = v.get<std::string>();
  }
  return Error();
}

// Cuts one page out of a JSON array and describes its neighbours in a Link header, as GitHub does.
// The caller gets the slice in out, and headers grows by one entry at most.
void PageList(const nlohmann::json& all, const std::multimap<std::string, std::string>& params, const std::string& base,
              int default_per_page, int max_per_page, nlohmann::json& out,
              std::vector<std::pair<std::string, std::string>>& headers) {
  // Out-of-range sizes are pulled to the nearest limit: with a maximum of 100, a request for 0
  // gives 1 and one for 500 gives 100.
  int per_page = std::clamp(serverIntParam(params, "per_page", default_per_page), 1, max_per_page);
  int number = std::max(1, serverIntParam(params, "page", 1));
  int total = int(all.size());
  // Rounds up: 65 items at 30 a page give (65 + 29) / 30 = 3 pages. An empty list still counts as
  // one.
  int last = std::max(1, (total + per_page - 1) / per_page);
  out = nlohmann::json::array();
  // Page 2 at 30 a page covers indexes 30 to 59. A page past the end leaves the array empty and is
  // not an error.
  for (int i = (number - 1) * per_page; i < total && i < number * per_page; i++) out.push_back(all[size_t(i)]);
  std::string links;
  auto link = [&](int p, const char* rel) {
    if (!links.empty()) links += ", ";
    links += "<" + base + "?per_page=" + std::to_string(per_page) + "&page=" + std::to_string(p) + ">; rel=\"" + rel + "\"";
  };
  // Clients follow "next" until it is missing, so the last page must not have one. Page 2 of 3
  // carries all four links.
  if (number < last) {
    link(number + 1, "next");
    link(last, "last");
  }
  if (number > 1) {
    link(1, "first");
    link(number - 1, "prev");
  }
  // A list that fits on one page gets no Link header when page 1 is asked for.
  if (!links.empty()) headers.emplace_back("Link", links);
}

}  // namespace vestak::standin
