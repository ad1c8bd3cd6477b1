/*
 * Builds git commands under a policy and runs them through a replaceable runner. GitCommand puts
 * together the argument list, the environment from GitEnvironment and the limits, and wraps them
 * in a GitInvocation; RunGit hands that to the runner in place. That runner is process-wide state
 * which ScopedGitRunner swaps and restores without a lock.
 */
#include "internal/platform/git_runner.hpp"

#include <cstdlib>
#include <string_view>
#include <utility>

extern char** environ;

namespace vestak::platform {

namespace {

// An entry without "=" is its own name: find gives npos and substr then keeps the whole entry.
std::string_view NameOf(std::string_view entry) { return entry.substr(0, entry.find('=')); }

bool Cleared(std::string_view entry) {
  std::string_view name = NameOf(entry);
  for (const std::string& v : GitClearedVariables()) {
    if (name == v) return true;
  }
  return false;
}

// Whether the policy drops this entry of the caller's environment.
bool Dropped(GitPolicy policy, std::string_view entry) {
  // Comes before the policy switch, so that even kRepository, which drops nothing else, loses the
  // credentials.
  if (Cleared(entry)) return true;
  switch (policy) {
    case GitPolicy::kRepository:
      return false;
    case GitPolicy::kMetadata:
      return entry.starts_with("GIT_");
    case GitPolicy::kConfined:
      return entry.starts_with("GIT_") || entry.starts_with("HOME=") || entry.starts_with("SSH_AUTH_SOCK=") ||
             entry.starts_with("SSH_ASKPASS=");
  }
  return false;
}

// Unset and empty variables look the same to the caller, which adds no trust option for either.
std::string EnvValue(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

}  // namespace

const std::vector<std::string>& GitClearedVariables() {
  static const std::vector<std::string> names = {
      "GH_TOKEN",      "GITHUB_TOKEN",  "GH_ENTERPRISE_TOKEN", "GITHUB_ENTERPRISE_TOKEN",
      "GIT_ASKPASS",   "SSH_ASKPASS",   "SSH_AUTH_SOCK",
  };
  return names;
}

// The caller's entries are filtered first and the policy's own appended after them. Under
// kMetadata and kConfined the inherited GIT_* are already gone, so the fixed GIT_* values have no
// rival entry; the same holds for HOME under kConfined.
std::vector<std::string> GitEnvironment(GitPolicy policy, const std::string& home) {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; e++) {
    if (!Dropped(policy, *e)) env.emplace_back(*e);
  }
  switch (policy) {
    case GitPolicy::kRepository:
      break;
    case GitPolicy::kMetadata:
      for (const char* s : {"GIT_CONFIG_NOSYSTEM=1", "GIT_CONFIG_GLOBAL=/dev/null", "GIT_OPTIONAL_LOCKS=0",
                            "GIT_TERMINAL_PROMPT=0"}) {
        env.emplace_back(s);
      }
      break;
    case GitPolicy::kConfined:
      env.emplace_back("GIT_TERMINAL_PROMPT=0");
      env.emplace_back("GIT_CONFIG_NOSYSTEM=1");
      env.emplace_back("GIT_CONFIG_GLOBAL=/dev/null");
      env.push_back("HOME=" + home);
      break;
  }
  return env;
}

GitInvocation GitCommand(GitPolicy policy, const std::string& dir, const std::vector<std::string>& args,
                         std::chrono::milliseconds timeout, std::chrono::milliseconds waitDelay) {
  ProcessOptions cmd;
  cmd.argv = {"git"};
  // These options belong to git itself and must stand before the subcommand.
  // `protocol.allow=never` sets the default, which the https and file entries then override for
  // those two.
  if (policy == GitPolicy::kConfined) {
    cmd.argv.insert(cmd.argv.end(), {"-c", "credential.helper=", "-c", "core.askPass=", "-c", "protocol.allow=never",
                                     "-c", "protocol.https.allow=always", "-c", "protocol.file.allow=always", "-c",
                                     "http.followRedirects=false"});
    // The run trusts what the REST client trusts, and nothing else of the
    // environment reaches git's TLS set-up.
    if (std::string f = EnvValue("SSL_CERT_FILE"); !f.empty()) cmd.argv.insert(cmd.argv.end(), {"-c", "http.sslCAInfo=" + f});
    if (std::string d = EnvValue("SSL_CERT_DIR"); !d.empty()) cmd.argv.insert(cmd.argv.end(), {"-c", "http.sslCAPath=" + d});
  }
  cmd.argv.insert(cmd.argv.end(), {"-C", dir});
  cmd.argv.insert(cmd.argv.end(), args.begin(), args.end());
  // `dir` serves as the home too, but GitEnvironment uses it for kConfined alone.
  cmd.env = GitEnvironment(policy, dir);
  // A stderr cap of 0 keeps no error output at all. kConfined sets no stdout cap here and so keeps
  // the default of ProcessOptions.
  switch (policy) {
    case GitPolicy::kRepository:
      cmd.stdoutLimit = 4 << 20;
      cmd.stderrLimit = 64 << 10;
      break;
    case GitPolicy::kMetadata:
      cmd.stdoutLimit = 16 << 10;
      cmd.stderrLimit = 0;
      break;
    case GitPolicy::kConfined:
      cmd.stderrLimit = 64 << 10;
      break;
  }
  // RunProcess sets a deadline only for a timeout above zero, so 0 or a negative value passed on
  // as it is would mean no deadline; both become 1 ms.
  cmd.timeout = timeout.count() > 0 ? timeout : std::chrono::milliseconds(1);
  cmd.waitDelay = waitDelay;
  return GitInvocation(std::move(cmd));
}

// A function-local static, made on first use, so it is ready even when called during static
// initialization.
GitRunnerFunc& ScopedGitRunner::Current() {
  static GitRunnerFunc runner = [](const GitInvocation& cmd) { return RunProcess(cmd.options_); };
  return runner;
}

ScopedGitRunner::ScopedGitRunner(GitRunnerFunc runner) : previous_(std::exchange(Current(), std::move(runner))) {}

ScopedGitRunner::~ScopedGitRunner() { Current() = std::move(previous_); }

Result<ProcessResult> RunGit(const GitInvocation& cmd) {
  // A reference to the slot, not a copy: the runner has to stay in place until its call returns.
  const GitRunnerFunc& runner = ScopedGitRunner::Current();
  // Calling an empty std::function would throw, so an empty runner is reported as an error
  // instead.
  if (!runner) return Error::New("running git: no git runner");
  return runner(cmd);
}

}  // namespace vestak::platform
