/*
 * Sets up and changes Git repositories for tests by running the git command. The helpers go
 * through RunGit, which supplies an environment free of outside configuration, and Check turns an
 * exit status into a GoogleTest result. Because the user's configuration is shut out, InitGitRepo
 * stores a committer identity in the repository itself and should come before CommitAll.
 */
#include "test/support/gitrepo.hpp"

#include <stdlib.h>

// Declared at global scope because it names the C library's variable; inside the namespace it
// would be a different one.
extern char** environ;

namespace vestak::testsupport {

namespace {

// This process's environment, without whatever would let the user's or
// the machine's git configuration into a test.
std::vector<std::string> GitEnv() {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    // Also drops variables such as GIT_DIR, which would point the commands at another repository.
    // This must happen before the settings below are added, as they share the prefix.
    if (entry.rfind("GIT_", 0) == 0) continue;
    env.push_back(entry);
  }
  env.push_back("GIT_CONFIG_NOSYSTEM=1");
  env.push_back("GIT_CONFIG_GLOBAL=/dev/null");
  // Git then fails when it needs credentials instead of waiting for input.
  env.push_back("GIT_TERMINAL_PROMPT=0");
  return env;
}

::testing::AssertionResult Check(const RunOutput& r, const std::vector<std::string>& args) {
  if (r.status == 0) return ::testing::AssertionSuccess();
  std::string cmd = "git";
  for (const auto& a : args) cmd += " " + a;
  return ::testing::AssertionFailure() << cmd << " exited " << r.status << ": " << r.err;
}

}  // namespace

RunOutput RunGit(const std::string& dir, const std::vector<std::string>& args) {
  std::vector<std::string> argv{"git"};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunCommand(argv, GitEnv(), dir);
}

::testing::AssertionResult InitGitRepo(const std::string& dir) {
  const std::vector<std::vector<std::string>> steps = {
      {"init", "-q", "-b", "main", dir},
      {"-C", dir, "config", "user.name", "Vestak Test"},
      {"-C", dir, "config", "user.email", "vestak-test@example.com"},
      {"-C", dir, "config", "commit.gpgsign", "false"},
  };
  for (const auto& args : steps) {
    // Stops at the first failure, since the later steps need the repository that the first one
    // creates. Each step names its directory, so no working directory is passed.
    auto r = Check(RunGit("", args), args);
    if (!r) return r;
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult SetRemote(const std::string& dir, const std::string& name, const std::string& url) {
  // Replacing keeps a test free to point an existing remote elsewhere.
  RunOutput existing = RunGit(dir, {"remote", "get-url", name});
  // A failing query is no error here; it means that the remote has to be added.
  std::vector<std::string> args = existing.status == 0 ? std::vector<std::string>{"remote", "set-url", name, url}
                                                       : std::vector<std::string>{"remote", "add", name, url};
  return Check(RunGit(dir, args), args);
}

::testing::AssertionResult CommitAll(const std::string& dir, const std::string& message) {
  // With -A deletions and new files are staged along with changes.
  std::vector<std::string> add{"add", "-A"};
  auto r = Check(RunGit(dir, add), add);
  if (!r) return r;
  // Allowing an empty commit lets a test add a commit without changing a file first.
  std::vector<std::string> commit{"commit", "-q", "--allow-empty", "-m", message};
  return Check(RunGit(dir, commit), commit);
}

}  // namespace vestak::testsupport
