/*
 * Clones a wiki into a temporary bare repository, resolves its HEAD to a commit and passes both to
 * a callback. Its git commands go through wikiGit, which runs them with a reduced environment and
 * a narrow set of protocols. One deadline covers the whole sequence, and each command gets the
 * time still left. A failed clone is turned into an access reason from git's error output. The
 * directory is removed when withWikiRemote returns, so a callback must not keep the path.
 */
#include "internal/gh/wiki_git.hpp"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

#include <re2/re2.h>

#include "internal/gh/wiki_errors.hpp"

// POSIX leaves this declaration to the program; wikiGitEnv reads the inherited variables through
// it.
extern char** environ;

namespace vestak::gh {

// The time for one withWikiRemote call as a whole. The callback receives the same deadline, so a
// slow clone leaves it less.
std::chrono::milliseconds wikiRemoteLimit{45000};

namespace {

bool HasPrefix(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string TrimSpace(std::string s) {
  const char* ws = " \t\r\n\v\f";
  size_t a = s.find_first_not_of(ws);
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(ws);
  return s.substr(a, b - a + 1);
}

// Git's own ways of telling an HTTP refusal ("The requested URL returned
// error: 403", "RPC failed; HTTP 401"). Digits elsewhere in the message (a
// port, a path) are not a status.
const RE2& DeniedStatus() {
  // Expects text already in lower case. "error: 403" and "http 401" match; "error: 404" does not,
  // and "http 4030" fails on the digit that follows.
  static const RE2 re(R"((?:^|[^a-z0-9])(?:error:|http) 40[13](?:$|[^0-9]))");
  return re;
}

}  // namespace

// The steady clock keeps the limit right when the system time is changed.
WikiDeadline::WikiDeadline(std::chrono::milliseconds limit) : end_(std::chrono::steady_clock::now() + limit) {}

bool WikiDeadline::Done() const { return std::chrono::steady_clock::now() >= end_; }

// Zero means only that the limit has passed. With 0.4 ms left the cast gives 0, which is raised to
// 1.
std::chrono::milliseconds WikiDeadline::Remaining() const {
  auto now = std::chrono::steady_clock::now();
  if (now >= end_) return std::chrono::milliseconds(0);
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end_ - now);
  return left.count() > 0 ? left : std::chrono::milliseconds(1);
}

std::vector<std::string> wikiGitEnv(const std::string& dir) {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; e++) {
    std::string_view entry(*e);
    // An inherited GIT_DIR, for one, would point the command at another repository. HOME is
    // dropped here because a new one is added below, and two entries would leave it open which one
    // counts.
    if (HasPrefix(entry, "GIT_") || HasPrefix(entry, "HOME=") || HasPrefix(entry, "SSH_AUTH_SOCK=") ||
        HasPrefix(entry, "SSH_ASKPASS=")) {
      continue;
    }
    env.emplace_back(entry);
  }
  // Git then fails instead of waiting for a user name at the terminal, and classifyWikiAccess can
  // read the reason.
  env.emplace_back("GIT_TERMINAL_PROMPT=0");
  env.emplace_back("GIT_CONFIG_NOSYSTEM=1");
  env.emplace_back("GIT_CONFIG_GLOBAL=/dev/null");
  env.push_back("HOME=" + dir);
  return env;
}

platform::ProcessOptions wikiGitCommand(const WikiDeadline& ctx, const std::string& dir,
                                        const std::vector<std::string>& args) {
  platform::ProcessOptions cmd;
  // Options given with -c must stand before the subcommand. Protocols are denied by default, then
  // https and file are allowed again, so an ssh or plain http remote is refused by git itself.
  cmd.argv = {"git",
              "-c", "credential.helper=",
              "-c", "core.askPass=",
              "-c", "protocol.allow=never",
              "-c", "protocol.https.allow=always",
              "-c", "protocol.file.allow=always",
              "-C", dir};
  cmd.argv.insert(cmd.argv.end(), args.begin(), args.end());
  cmd.env = wikiGitEnv(dir);
  cmd.stderrLimit = 64 << 10;
  cmd.timeout = ctx.Remaining();
  // A limit already passed still kills at once.
  if (cmd.timeout.count() == 0) cmd.timeout = std::chrono::milliseconds(1);
  cmd.waitDelay = kWikiOutputWait;
  return cmd;
}

Result<platform::ProcessResult> runWikiGitCommand(const platform::ProcessOptions& cmd) {
  return platform::RunProcess(cmd);
}

// A non-zero exit becomes a WikiGitExit that carries the error output; classifyWikiAccess depends
// on that type to tell git's own failure from a failure to run it.
Result<std::string> wikiGit(const WikiDeadline& ctx, const std::string& dir, const std::vector<std::string>& args) {
  auto r = runWikiGitCommand(wikiGitCommand(ctx, dir, args));
  if (!r.ok()) return r.error();
  if (!r->Success()) return Error::Make<WikiGitExit>(platform::CheckExit(*r), std::move(r->err));
  return std::move(r->out);
}

Error classifyWikiAccess(const WikiDeadline& ctx, const Error& err) {
  // Checked first, because a git killed at the limit may leave output that would be taken for
  // another cause.
  if (ctx.Done()) return NewWikiAccessError(wikiReason::kTimedOut);
  if (auto* exit = err.As<WikiGitExit>()) {
    std::string text = Lower(exit->Stderr());
    if (text.find("authentication failed") != std::string::npos || RE2::PartialMatch(text, DeniedStatus())) {
      return NewWikiAccessError(wikiReason::kAccessDenied);
    }
    // Neither text settles whether the wiki is absent or merely hidden from this user, so the
    // reason stays unknown.
    if (text.find("not found") != std::string::npos || text.find("could not read username") != std::string::npos) {
      return NewWikiAccessError(wikiReason::kAccessUnknown);
    }
    return NewWikiAccessError(wikiReason::kReadFailed);
  }
  return NewWikiAccessError(wikiReason::kGitUnavailable);
}

Result<std::unique_ptr<WikiTempDir>> WikiTempDir::Make() {
  std::error_code ec;
  std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) return Error::Wrap("creating temporary wiki inspection directory: ", Error::New(ec.message()));
  // mkdtemp replaces the trailing X characters in place, so afterwards the string holds the real
  // path.
  std::string tmpl = (base / "vestak-wiki-check-XXXXXXXX").string();
  if (!::mkdtemp(tmpl.data())) {
    return Error::Wrap("creating temporary wiki inspection directory: ",
                       Error::New("mkdtemp " + tmpl + ": " + std::string(std::strerror(errno))));
  }
  return std::unique_ptr<WikiTempDir>(new WikiTempDir(tmpl));
}

WikiTempDir::~WikiTempDir() {
  // With an error code, a failed removal does not throw out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

Error withWikiRemote(const std::string& remote, const WikiRemoteCallback& callback) {
  WikiDeadline ctx(wikiRemoteLimit);
  auto tmp = WikiTempDir::Make();
  if (!tmp.ok()) return tmp.error();
  const std::string dir = (*tmp)->path();
  const std::string clone = dir + "/wiki.git";
  // The "--" ends the options, so a remote that begins with a dash is still read as an address.
  auto cloned = wikiGit(ctx, dir, {"clone", "--bare", "--no-local", "--template=", "--", remote, clone});
  if (!cloned.ok()) return classifyWikiAccess(ctx, cloned.error());
  // The suffix makes git follow HEAD to a commit, so a HEAD whose branch does not exist fails
  // here.
  auto head = wikiGit(ctx, clone, {"rev-parse", "--verify", "HEAD^{commit}"});
  if (!head.ok()) {
    // Without this check, running out of time would be reported as a broken HEAD.
    if (ctx.Done()) return classifyWikiAccess(ctx, head.error());
    // Tells two cases apart: no refs at all is an empty wiki, while existing refs mean that HEAD
    // names something unusable.
    auto refs = wikiGit(ctx, clone, {"for-each-ref", "--format=%(refname)"});
    if (refs.ok() && TrimSpace(*refs).empty()) return NewWikiAccessError(wikiReason::kEmpty);
    return NewWikiReadinessError(wikiReason::kInspectionFailed, "",
                                 "wiki default branch cannot be inspected; check the wiki repository HEAD");
  }
  return callback(ctx, clone, TrimSpace(*head));
}

}  // namespace vestak::gh
