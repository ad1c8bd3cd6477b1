/*
 * Runs the confined git for one pass over a remote wiki and turns its failures into wiki errors.
 * withWikiRemote starts a deadline, clones into a scratch directory, resolves the head and hands
 * both to a callback. Each git it starts gets only the time left on that deadline, so the pass as
 * a whole is bounded. A failed git travels as a WikiGitExit, whose error output classifyWikiAccess
 * reads to choose the reason.
 */
#include "internal/wiki/remote_git.hpp"

#include <memory>

#include <re2/re2.h>

#include "internal/platform/git_runner.hpp"
#include "internal/platform/text.hpp"
#include "internal/wiki/readiness.hpp"

namespace vestak::wiki {

// Read when a pass begins, so a change affects the next pass and not a running one.
std::chrono::milliseconds wikiRemoteLimit{45000};

namespace {

// Git's own ways of telling an HTTP refusal ("The requested URL returned
// error: 403", "RPC failed; HTTP 401"). Digits elsewhere in the message (a
// port, a path) are not a status.
const RE2& DeniedStatus() {
  // Expects lower-cased text. "returned error: 403" matches, while "error: 4031" does not, because
  // no further digit may follow the status.
  static const RE2 re(R"((?:^|[^a-z0-9])(?:error:|http) 40[13](?:$|[^0-9]))");
  return re;
}

}  // namespace

WikiDeadline::WikiDeadline(std::chrono::milliseconds limit) : end_(std::chrono::steady_clock::now() + limit) {}

bool WikiDeadline::Done() const { return std::chrono::steady_clock::now() >= end_; }

std::chrono::milliseconds WikiDeadline::Remaining() const {
  auto now = std::chrono::steady_clock::now();
  if (now >= end_) return std::chrono::milliseconds(0);
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end_ - now);
  // A remainder under one millisecond is cast down to 0, which would look like a passed limit, so
  // it is raised to 1.
  return left.count() > 0 ? left : std::chrono::milliseconds(1);
}

std::vector<std::string> wikiGitEnv(const std::string& dir) {
  return platform::GitEnvironment(platform::GitPolicy::kConfined, dir);
}

platform::GitInvocation wikiGitCommand(const WikiDeadline& ctx, const std::string& dir,
                                       const std::vector<std::string>& args) {
  return platform::GitCommand(platform::GitPolicy::kConfined, dir, args, ctx.Remaining(), kWikiOutputWait);
}

Result<platform::ProcessResult> runWikiGitCommand(const platform::GitInvocation& cmd) { return platform::RunGit(cmd); }

Result<std::string> wikiGit(const WikiDeadline& ctx, const std::string& dir, const std::vector<std::string>& args) {
  auto r = runWikiGitCommand(wikiGitCommand(ctx, dir, args));
  if (!r.ok()) return r.error();
  if (!r->Success()) return Error::Make<WikiGitExit>(platform::CheckExit(*r), std::move(r->err));
  return std::move(r->out);
}

// The order of the tests decides the reason: timeout first, because a killed git may leave
// misleading output, then refusal, then a remote that was not found. An error without a
// WikiGitExit means git did not run to an exit status.
Error classifyWikiAccess(const WikiDeadline& ctx, const Error& err) {
  // A git the runner stopped at its limit timed out, also when that limit
  // (whole milliseconds, counted from its start) ended a moment before the
  // inspection's own.
  const auto* stopped = err.As<platform::ErrExit>();
  if (ctx.Done() || (stopped && stopped->timedOut())) return NewWikiAccessError(wikiReason::kTimedOut);
  if (auto* exit = err.As<WikiGitExit>()) {
    std::string text = platform::LowerASCII(exit->Stderr());
    if (text.find("authentication failed") != std::string::npos || RE2::PartialMatch(text, DeniedStatus())) {
      return NewWikiAccessError(wikiReason::kAccessDenied, exit->Stderr());
    }
    if (text.find("not found") != std::string::npos || text.find("could not read username") != std::string::npos) {
      return NewWikiAccessError(wikiReason::kAccessUnknown, exit->Stderr());
    }
    return NewWikiAccessError(wikiReason::kReadFailed, exit->Stderr());
  }
  return NewWikiAccessError(wikiReason::kGitUnavailable);
}

Result<std::unique_ptr<platform::ScratchDirectory>> makeWikiScratchDirectory() {
  auto dir = platform::ScratchDirectory::Create("vestak-wiki-check-");
  if (!dir.ok()) return Error::Wrap("creating temporary wiki inspection directory: ", dir.error());
  return dir;
}

Error withWikiRemote(const std::string& remote, const WikiRemoteCallback& callback) {
  WikiDeadline ctx(wikiRemoteLimit);
  auto tmp = makeWikiScratchDirectory();
  if (!tmp.ok()) return tmp.error();
  const std::string dir = (*tmp)->path();
  const std::string clone = dir + "/wiki.git";
  // "--" keeps a remote that begins with a dash from being read as an option, and the empty
  // template keeps template hooks out of the clone.
  auto cloned = wikiGit(ctx, dir, {"clone", "--bare", "--no-local", "--template=", "--", remote, clone});
  if (!cloned.ok()) return classifyWikiAccess(ctx, cloned.error());
  auto head = wikiGit(ctx, clone, {"rev-parse", "--verify", "HEAD^{commit}"});
  if (!head.ok()) {
    // A git cut off by the limit says nothing about the wiki, so the timeout is reported before
    // the references are examined.
    if (ctx.Done()) return classifyWikiAccess(ctx, head.error());
    auto refs = wikiGit(ctx, clone, {"for-each-ref", "--format=%(refname)"});
    // No references at all means no commit was ever pushed. If some exist, or the listing itself
    // fails, HEAD is what cannot be inspected.
    if (refs.ok() && platform::Trim(*refs).empty()) return NewWikiAccessError(wikiReason::kEmpty);
    return NewWikiReadinessError(wikiReason::kInspectionFailed, "",
                                 "wiki default branch cannot be inspected; check the wiki repository HEAD");
  }
  // The clone lasts only until this returns, so a callback must copy what it needs and not keep
  // the path.
  return callback(ctx, clone, std::string(platform::Trim(*head)));
}

}  // namespace vestak::wiki
