#pragma once
// Real git repositories for tests, made with the real git.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test/support/process_helpers.hpp"

namespace vestak::testsupport {

/// Runs git with `args` in `dir`, with this process's environment minus
/// any user or system git configuration.
RunOutput RunGit(const std::string& dir, const std::vector<std::string>& args);

/// Makes `dir` (created when missing) a git repository on branch "main"
/// with a local user name and e-mail, so commits work anywhere.
::testing::AssertionResult InitGitRepo(const std::string& dir);

/// Adds (or replaces) the remote `name` with `url`.
::testing::AssertionResult SetRemote(const std::string& dir, const std::string& name, const std::string& url);

/// Stages everything and commits it with `message`.
::testing::AssertionResult CommitAll(const std::string& dir, const std::string& message);

}  // namespace vestak::testsupport
