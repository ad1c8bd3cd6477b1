/*
 * Serves bare wiki repositories over HTTP by running git http-backend as a CGI program, and fills
 * them by running git commands. Serve checks the path, the scripted failure and the token, then
 * turns the request into CGI variables and the program's output back into an answer. Commit and
 * CommitEntries write objects into the same directories, so a client can fetch them afterwards.
 * Configure has to come first, because repository paths are built from root_. The mutex guards the
 * settings and the request counter and is not held while git runs.
 */
#include "test/standin/wiki_git_model.hpp"

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include <openssl/evp.h>

#include "internal/platform/process.hpp"
#include "internal/platform/text.hpp"

namespace vestak::standin {

namespace {

// Compares names without regard to case. An absent header and an empty one both give "".
std::string header(const std::multimap<std::string, std::string>& headers, const std::string& name) {
  for (const auto& [n, v] : headers) {
    if (platform::EqualFoldASCII(n, name)) return v;
  }
  return "";
}

std::string wikiDecodeBase64(const std::string& in) {
  std::string out(in.size(), '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()), reinterpret_cast<const unsigned char*>(in.data()),
                          static_cast<int>(in.size()));
  if (n < 0) return "";
  size_t pad = 0;
  for (size_t i = in.size(); i > 0 && in[i - 1] == '='; i--) pad++;
  // The decoded length includes the bytes padding stands for: "YTpiYw==" gives 6, less 2, leaving
  // the four bytes of "a:bc". The min keeps the subtraction from wrapping below zero.
  out.resize(static_cast<size_t>(n) - std::min<size_t>(pad, static_cast<size_t>(n)));
  return out;
}

std::vector<std::string> gitEnv(const std::vector<std::string>& extra = {}) {
  const char* path = std::getenv("PATH");
  // System and user configuration are shut out so that the machine's git settings cannot change
  // the results. That leaves git without an identity, which commit-tree needs, hence the fixed
  // names.
  std::vector<std::string> env = {std::string("PATH=") + (path ? path : "/usr/bin:/bin"), "GIT_CONFIG_NOSYSTEM=1",
                                  "GIT_CONFIG_GLOBAL=/dev/null", "HOME=/nonexistent",
                                  "GIT_AUTHOR_NAME=Wiki Editor", "GIT_AUTHOR_EMAIL=wiki@example.com",
                                  "GIT_COMMITTER_NAME=Wiki Editor", "GIT_COMMITTER_EMAIL=wiki@example.com"};
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

// Runs git and returns its output without trailing line ends, so an object id can be used directly
// as an argument. A non-zero exit becomes an error carrying the subcommand and git's error text.
Result<std::string> git(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {},
                        std::optional<std::string> input = std::nullopt) {
  platform::ProcessOptions o;
  o.argv = {"git"};
  o.argv.insert(o.argv.end(), args.begin(), args.end());
  o.env = gitEnv(extraEnv);
  o.stdinData = std::move(input);
  auto r = platform::RunProcess(o);
  if (!r.ok()) return r.error();
  if (!r->Success()) return Error::New("git " + args.front() + ": " + r->err);
  std::string out = r->out;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

WikiGitAnswer plain(int status, const std::string& text) {
  return {status, {{"Content-Type", "text/plain; charset=utf-8"}}, text};
}

}  // namespace

void WikiGitServer::Configure(std::string root, std::string token) {
  std::lock_guard<std::mutex> lock(mu_);
  root_ = std::move(root);
  token_ = std::move(token);
}

void WikiGitServer::SetFailure(int status) {
  std::lock_guard<std::mutex> lock(mu_);
  failure_ = status;
}

void WikiGitServer::SetRequireToken(bool require) {
  std::lock_guard<std::mutex> lock(mu_);
  require_token_ = require;
}

int WikiGitServer::Requests() const {
  std::lock_guard<std::mutex> lock(mu_);
  return requests_;
}

std::string WikiGitServer::RepoDir(const std::string& owner, const std::string& repo) const {
  std::lock_guard<std::mutex> lock(mu_);
  return root_ + "/" + owner + "/" + repo + ".wiki.git";
}

// Reads the settings without locking because Serve calls it with mu_ held, and a std::mutex must
// not be locked twice by one thread. A request without credentials passes unless a token is
// required, but a wrong token is refused either way. With Basic only the part after the first
// colon counts; the user name is ignored. An unknown scheme leaves the token empty.
bool WikiGitServer::Authorised(const std::multimap<std::string, std::string>& headers) const {
  std::string auth = header(headers, "Authorization");
  if (auth.empty()) return !require_token_;
  std::string given;
  if (auth.rfind("Basic ", 0) == 0) {
    std::string pair = wikiDecodeBase64(auth.substr(6));
    size_t colon = pair.find(':');
    given = colon == std::string::npos ? "" : pair.substr(colon + 1);
  } else if (auth.rfind("token ", 0) == 0) {
    given = auth.substr(6);
  } else if (auth.rfind("Bearer ", 0) == 0) {
    given = auth.substr(7);
  }
  return token_.empty() || given == token_;
}

std::optional<WikiGitAnswer> WikiGitServer::Serve(const std::string& method, const std::string& path,
                                                  const std::string& query,
                                                  const std::multimap<std::string, std::string>& headers,
                                                  const std::string& body) {
  size_t at = path.find(".wiki.git");
  if (at == std::string::npos || path[0] != '/') return std::nullopt;
  size_t end = at + std::string(".wiki.git").size();
  // The suffix must end a path segment. In "/octo/hello.wiki.git/info/refs" it starts at 11 and
  // ends at 20, where a slash follows; "/octo/hello.wiki.gitx" is not a wiki path.
  if (end != path.size() && path[end] != '/') return std::nullopt;
  std::string root;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Counted before the failure and token checks, so refused requests are included. A scripted
    // failure comes first and hides a missing token; 0 means none.
    requests_++;
    if (failure_) return plain(failure_, "failure scripted by the test\n");
    if (!Authorised(headers)) {
      WikiGitAnswer a = plain(401, "Invalid username or token.\n");
      a.headers.emplace_back("WWW-Authenticate", "Basic realm=\"GitHub\"");
      return a;
    }
    // Copied so that the lock can be released before git starts; otherwise a long transfer would
    // block the other calls.
    root = root_;
  }
  std::string repo_path = path.substr(0, end);
  // The path already starts with a slash, so it is appended to the root as it stands, giving the
  // same directory as RepoDir.
  if (repo_path.find("..") != std::string::npos || !std::filesystem::is_directory(root + repo_path)) {
    return plain(404, "Repository not found.\n");
  }

  platform::ProcessOptions o;
  o.argv = {"git", "http-backend"};
  // GIT_HTTP_EXPORT_ALL lets git serve repositories that lack the git-daemon-export-ok file, which
  // CreateEmpty does not make.
  std::vector<std::string> env = {"GIT_PROJECT_ROOT=" + root, "GIT_HTTP_EXPORT_ALL=1",
                                  "PATH_INFO=" + path,         "QUERY_STRING=" + query,
                                  "REQUEST_METHOD=" + method,  "REMOTE_ADDR=127.0.0.1",
                                  "CONTENT_TYPE=" + header(headers, "Content-Type")};
  std::string protocol = header(headers, "Git-Protocol");
  if (!protocol.empty()) env.push_back("GIT_PROTOCOL=" + protocol);
  // The server may hand the body over already inflated.
  if (body.size() >= 2 && static_cast<unsigned char>(body[0]) == 0x1f && static_cast<unsigned char>(body[1]) == 0x8b) {
    env.push_back("HTTP_CONTENT_ENCODING=gzip");
  }
  if (method == "POST") env.push_back("CONTENT_LENGTH=" + std::to_string(body.size()));
  o.env = gitEnv(env);
  o.stdinData = body;
  auto r = platform::RunProcess(o);
  if (!r.ok()) return plain(500, r.error().Message() + "\n");

  // CGI output: header lines, a blank line, the body.
  const std::string& out = r->out;
  // Either line ending is accepted, and skip is the length of the separator that was found, so the
  // body starts right after it.
  size_t split = out.find("\r\n\r\n");
  size_t skip = 4;
  if (split == std::string::npos) {
    split = out.find("\n\n");
    skip = 2;
  }
  if (split == std::string::npos) return plain(500, "git http-backend: " + r->err);
  WikiGitAnswer a;
  std::string head = out.substr(0, split);
  size_t pos = 0;
  while (pos < head.size()) {
    size_t nl = head.find('\n', pos);
    if (nl == std::string::npos) nl = head.size();
    std::string line = head.substr(pos, nl - pos);
    pos = nl + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon), value = line.substr(colon + 1);
    while (!value.empty() && value[0] == ' ') value.erase(0, 1);
    if (platform::LowerASCII(name) == "status") {
      // CGI passes the status as a header line, such as "Status: 404 Not Found"; atoi stops at the
      // space and gives 404. It is not forwarded as a header. Without that line the answer keeps
      // its default status.
      a.status = std::atoi(value.c_str());
    } else {
      a.headers.emplace_back(name, value);
    }
  }
  a.body = out.substr(split + skip);
  return a;
}

Error WikiGitServer::CreateEmpty(const std::string& owner, const std::string& repo) {
  std::string dir = RepoDir(owner, repo);
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return Error::New("creating " + dir + ": " + ec.message());
  // The branch is named explicitly so that HEAD points to master whatever git's built-in default
  // is.
  auto r = git({"init", "--bare", "--quiet", "--initial-branch=master", dir});
  return r.ok() ? Error() : r.error();
}

Result<std::string> WikiGitServer::Commit(const std::string& owner, const std::string& repo,
                                          const std::map<std::string, std::string>& files, const std::string& message) {
  std::vector<Entry> entries;
  for (const auto& [path, content] : files) entries.push_back({"100644", path, content});
  return CommitEntries(owner, repo, entries, message);
}

// Makes one commit whose tree holds exactly the given entries: files of the previous commit that
// are not listed again are gone from the new one. The repository is created on first use, and the
// new commit's id is returned.
Result<std::string> WikiGitServer::CommitEntries(const std::string& owner, const std::string& repo,
                                                 const std::vector<Entry>& entries, const std::string& message) {
  std::string dir = RepoDir(owner, repo);
  if (!std::filesystem::exists(dir + "/HEAD")) {
    if (Error err = CreateEmpty(owner, repo)) return err;
  }
  std::vector<std::string> env = {"GIT_DIR=" + dir};
  // Trees are made with mktree, which takes any name (the index would
  // refuse ".git" paths, which a test may need to serve).
  std::function<Result<std::string>(const std::string&)> build = [&](const std::string& prefix) -> Result<std::string> {
    std::string listing;
    std::set<std::string> subdirs;
    for (const auto& e : entries) {
      if (e.path.rfind(prefix, 0) != 0) continue;
      std::string rest = e.path.substr(prefix.size());
      size_t slash = rest.find('/');
      if (slash != std::string::npos) {
        subdirs.insert(rest.substr(0, slash));
        continue;
      }
      std::string object = e.content;
      // Mode 160000 is a submodule link: the entry's content is itself the commit id and no blob
      // is written.
      std::string type = e.mode == "160000" ? "commit" : "blob";
      if (type == "blob") {
        auto blob = git({"hash-object", "-w", "--stdin"}, env, e.content);
        if (!blob.ok()) return blob.error();
        object = *blob;
      }
      listing += e.mode + " " + type + " " + object + "\t" + rest + "\n";
    }
    for (const auto& d : subdirs) {
      auto sub = build(prefix + d + "/");
      if (!sub.ok()) return sub.error();
      // Directories may follow the files regardless of name, because mktree sorts the entries
      // itself.
      listing += "040000 tree " + *sub + "\t" + d + "\n";
    }
    return git({"mktree"}, env, listing);
  };
  auto tree = build("");
  if (!tree.ok()) return tree.error();
  std::vector<std::string> commit = {"commit-tree", *tree, "-m", message};
  // Fails in a repository without commits, where HEAD names a branch that does not exist yet; the
  // commit then gets no parent.
  auto parent = git({"rev-parse", "--verify", "--quiet", "HEAD"}, env);
  if (parent.ok() && !parent->empty()) {
    commit.push_back("-p");
    commit.push_back(*parent);
  }
  auto head = git(commit, env);
  if (!head.ok()) return head.error();
  // Moves the branch HEAD points to. Until this step the new objects are stored but no ref leads
  // to them, so an earlier failure leaves the served history unchanged.
  auto moved = git({"update-ref", "HEAD", *head}, env);
  if (!moved.ok()) return moved.error();
  return *head;
}

}  // namespace vestak::standin
