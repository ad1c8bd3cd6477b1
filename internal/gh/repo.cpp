/*
 * Works out which GitHub repository a directory belongs to from its git remotes. The lookup lists
 * the remotes, turns each fetch address into a host, owner and name, and prefers remotes by name
 * among those on known hosts; a gh-resolved key in the git configuration overrides that choice.
 * RepoContextAt checks the directory, calls the lookup through a replaceable hook and turns a
 * failed lookup into a result marked as not found. CheckRemoteHost can then turn such a result
 * into an error when the only usable remotes were on an unknown host.
 */
#include "internal/gh/repo.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <future>
#include <map>
#include <sstream>
#include <vector>

#include "internal/gh/credentials.hpp"
#include "internal/gh/ssh_config.hpp"
#include "internal/platform/beside.hpp"
#include "internal/platform/git_runner.hpp"
#include "internal/platform/quote.hpp"
#include "internal/platform/text.hpp"
#include "internal/platform/utf8.hpp"

namespace vestak::gh {

namespace {

// Splits at any run of blanks or tabs and yields no empty fields. "origin", a tab, an address and
// " (fetch)" give three fields.
std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  std::string f;
  while (in >> f) out.push_back(f);
  return out;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

// Host names are compared without regard to letter case, as in DNS.
bool isKnownHost(const std::string& host, const std::vector<std::string>& known) {
  std::string folded = platform::ToLowerSimple(host);
  for (const auto& k : known) {
    if (platform::ToLowerSimple(k) == folded) return true;
  }
  return false;
}

/// The standard output of the project's own git, run with the caller's
/// configuration (remote resolution needs the user's URL rewrites) but
/// none of the caller's credentials, under a deadline and output caps.
Result<std::string> repoGit(const std::string& dir, const std::vector<std::string>& args) {
  platform::GitInvocation cmd = platform::GitCommand(platform::GitPolicy::kRepository, dir, args,
                                                     std::chrono::seconds(10), std::chrono::seconds(2));
  auto r = platform::RunGit(cmd);
  if (!r.ok()) return r.error();
  // A git that could not be run was reported above; this is one that ran and ended badly.
  if (!r->Success()) {
    Error exit = platform::CheckExit(*r);
    // The status of a helper program is not the status of this one.
    return Error::New("git: " + (exit ? exit.Message() : std::string("failed")));
  }
  // Cut output is refused rather than read, since its last line could hold half an address or
  // remotes could be missing.
  if (r->outTruncated) return Error::New("git: output exceeds " + std::to_string(cmd.stdoutLimit()) + " bytes");
  return std::move(r->out);
}

// The remote's name stays with its repository because the error for an unknown host has to name
// it.
struct Candidate {
  std::string remote;
  Repository repo;
};

/// The resolved-remote keys as git lists them. They are read beside the
/// remotes, so that the run waits for one git start-up rather than two;
/// without a thread, they are read when asked for.
std::future<Result<std::string>> readResolvedKeys(const std::string& dir) {
  // `dir` is captured by value, as the read may run on another thread or only after this function
  // has returned. git exits with an error when no key matches, so a failed result here is the
  // common case.
  auto read = [dir] { return repoGit(dir, {"config", "--get-regexp", "^remote\\..+\\.gh-resolved$"}); };
  std::future<Result<std::string>> keys = platform::RunBeside(read);
  return keys.valid() ? std::move(keys) : std::async(std::launch::deferred, read);
}

/// The repository the resolved-remote keys name, or nothing when none
/// applies.
std::optional<Repository> resolvedRemote(const Result<std::string>& out,
                                         const std::map<std::string, Repository>& records,
                                         const std::vector<std::string>& known) {
  // A failed read counts as no key set, and the caller falls back on its own choice of remote.
  if (!out.ok()) return std::nullopt;
  std::optional<Candidate> best;
  int best_priority = -1;
  for (const std::string& raw : lines(*out)) {
    std::string line(platform::Trim(raw));
    size_t blank = line.find(' ');
    if (blank == std::string::npos) continue;
    std::string key = line.substr(0, blank);
    std::string value = line.substr(blank + 1);
    std::string remote = key;
    // Only the ends are cut off, so a remote name with dots survives: "remote.my.fork.gh-resolved"
    // becomes "my.fork".
    if (remote.starts_with("remote.")) remote.erase(0, 7);
    const std::string suffix = ".gh-resolved";
    if (remote.ends_with(suffix)) remote.resize(remote.size() - suffix.size());
    Repository repo;
    // "base" stands for the repository of the remote itself; another value names a repository, on
    // the default host if it gives none. `records` holds only remotes on known hosts, so either
    // way an unknown host is skipped.
    if (value == "base") {
      auto it = records.find(remote);
      if (it == records.end()) continue;
      repo = it->second;
    } else {
      auto parsed = ParseRepoName(value, DefaultHost());
      if (!parsed.ok() || !isKnownHost(parsed->host, known)) continue;
      repo = *parsed;
    }
    int priority = remotePriority(remote);
    // Starting at -1 lets a remote of priority 0 win when there is no better one; the strict
    // comparison keeps the first listed among equals.
    if (priority > best_priority) {
      best_priority = priority;
      best = Candidate{remote, repo};
    }
  }
  if (!best) return std::nullopt;
  return best->repo;
}

}  // namespace

// RepoContextAt calls through this variable, so another lookup can be put in its place. An empty
// one counts as a failed lookup.
RemoteLookupFunc remoteLookup = defaultRemoteLookup;

int remotePriority(const std::string& remote) {
  std::string lower = platform::ToLowerSimple(remote);
  if (lower == "origin") return 3;
  if (lower == "github") return 2;
  if (lower == "upstream") return 1;
  return 0;
}

// The public host and the default host are added whatever KnownHosts returns. Duplicates do no
// harm, as the list is only searched.
std::vector<std::string> knownHostList() {
  std::vector<std::string> known = KnownHosts();
  known.emplace_back(kPublicHost);
  known.push_back(DefaultHost());
  return known;
}

Result<Repository> defaultRemoteLookup(const std::string& dir) {
  // Started before the remotes are listed so that both git runs can overlap; the result is
  // collected only at the end.
  std::future<Result<std::string>> keys = readResolvedKeys(dir);
  auto out = repoGit(dir, {"remote", "-v"});
  if (!out.ok()) return out.error();
  std::vector<std::string> known = knownHostList();
  std::vector<std::string> ssh_files = DefaultSSHConfigFiles();
  std::map<std::string, Repository> records;
  std::optional<Candidate> best, unknown;
  int best_priority = -1, unknown_priority = -1;
  for (const std::string& line : lines(*out)) {
    std::vector<std::string> f = fields(line);
    // git lists each remote once for fetch and once for push; only the fetch line is used.
    if (f.size() != 3 || f[2] != "(fetch)") continue;
    std::string address = NormalizeSCPAddress(f[1]);
    auto url = ParseRemoteURL(address);
    if (!url.ok()) continue;
    // Done before the alias translation, so that both spellings of the scheme are handled alike
    // there.
    if (url->scheme == "git+ssh") url->scheme = "ssh";
    RemoteURL translated = TranslateSSHAlias(*url, ssh_files);
    auto reparsed = ParseRemoteURL(translated.String());
    if (!reparsed.ok()) continue;
    auto repo = RepoFromURL(*reparsed);
    if (!repo.ok()) continue;
    // Remotes on unknown hosts are ranked apart and never beat a known one: with origin on an
    // unknown host and upstream on a known one, upstream is chosen.
    if (!isKnownHost(repo->host, known)) {
      if (remotePriority(f[0]) > unknown_priority) {
        unknown_priority = remotePriority(f[0]);
        unknown = Candidate{f[0], *repo};
      }
      continue;
    }
    records[f[0]] = *repo;
    int priority = remotePriority(f[0]);
    if (priority > best_priority) {
      best_priority = priority;
      best = Candidate{f[0], *repo};
    }
  }
  // The unknown host is reported only when no remote is on a known one.
  if (!best && unknown) return Error::Make<UnknownRemoteHostError>(unknown->remote, unknown->repo.host);
  if (!best) return Error::New("unable to determine current repository");
  // get() waits for the read, or runs it now if it was deferred, and may be called only once. The
  // keys can only override a remote already found: without one on a known host, this point is not
  // reached.
  if (auto resolved = resolvedRemote(keys.get(), records, known)) return *resolved;
  return best->repo;
}

// A directory that cannot be used is an error, while a directory without a usable repository is a
// normal result with `found` unset.
Result<RepoContextResult> RepoContextAt(const std::string& dir) {
  struct stat st {};
  if (stat(dir.c_str(), &st) != 0) {
    // The text is taken before another call can change errno. Its first letter is lowered to fit
    // the middle of a message: "No such file or directory" becomes "no such file or directory".
    std::string why = std::strerror(errno);
    if (!why.empty() && why[0] >= 'A' && why[0] <= 'Z') why[0] = char(why[0] - 'A' + 'a');
    return Error::Wrap("accessing directory " + platform::Quote(dir) + ": ", Error::New("stat " + dir + ": " + why));
  }
  if (!S_ISDIR(st.st_mode)) return Error::New("accessing directory " + platform::Quote(dir) + ": not a directory");
  auto repo = remoteLookup ? remoteLookup(dir) : Result<Repository>(Error::New("no remote lookup"));
  if (!repo.ok()) {
    // The reason for a failed lookup, even a failure of git, is dropped here, except for an
    // unknown host, whose remote and host are passed on for CheckRemoteHost.
    RepoContextResult none;
    if (const auto* unknown = repo.error().As<UnknownRemoteHostError>()) {
      none.unknown_remote = unknown->remote;
      none.unknown_host = unknown->host;
    }
    return none;
  }
  RepoContextResult found;
  found.host = repo->host;
  found.owner = repo->owner;
  found.name = repo->name;
  found.found = true;
  return found;
}

Error CheckRemoteHost(const RepoContextResult& ctx) {
  // A directory with no remote at all passes as well; only a remote on an unknown host is
  // reported.
  if (ctx.found || ctx.unknown_host.empty()) return Error();
  return Error::New("the remote " + platform::Quote(ctx.unknown_remote) + " is on " +
                    platform::Quote(ctx.unknown_host) + ", which is not a known GitHub host: set GH_HOST=" +
                    ctx.unknown_host + ", or run 'gh auth login --hostname " + ctx.unknown_host + "'");
}

// "." is resolved at each call, so the answer follows the current directory of the process.
Result<RepoContextResult> RepoContext() { return RepoContextAt("."); }

}  // namespace vestak::gh
