// The project's own setup, build and test scripts pass shellcheck.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test/support/process_helpers.hpp"

namespace {

// Passes all listed scripts to a single shellcheck run, read as bash and named by absolute path;
// any finding fails the test. A new script is checked only once it is added to the list.
TEST(ProjectScripts, PassShellcheck) {
  const std::string root = VESTAK_SOURCE_DIR;
  std::vector<std::string> argv = {"shellcheck", "--shell=bash"};
  for (const char* script : {"scripts/build", "scripts/demo", "scripts/fuzz", "scripts/install-deps", "scripts/test", ".ci/run"}) {
    argv.push_back(root + "/" + script);
  }
  vestak::testsupport::RunOutput r = vestak::testsupport::RunCommand(argv);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
}

}  // namespace
