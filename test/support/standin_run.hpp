#pragma once
// End-to-end runs of the built vestak binary in a working tree whose origin
// is the stand-in GitHub server, with what the run sent to it.

#include <string>
#include <vector>

#include "test/support/process_helpers.hpp"
#include "test/support/standin_env.hpp"

namespace vestak::testsupport {

class StandinRunTest : public StandinCloneTest {
 protected:
  /// Runs vestak with `args` in the working tree as the stand-in's user.
  RunOutput vestak(const std::vector<std::string>& args) {
    return RunBinary(args, StandinUserEnv(server, home), repo.path());
  }

  /// Writes `config` as .vestak.yml (with a licence and no swatches
  /// appended, so that only the settings under test are in play) and runs
  /// `vestak --format plain COMMAND`.
  RunOutput plain(const std::string& command, const std::string& config) {
    repo.WriteFile(".vestak.yml", config + "license: MIT\nswatches: []\n");
    return vestak({"--format", "plain", command});
  }

  /// The plain report with the padding after each row label squeezed to
  /// one blank ("would set:      x" -> "would set: x").
  static std::string rows(const RunOutput& r) {
    std::string out;
    for (size_t i = 0; i < r.out.size(); i++) {
      if (r.out[i] == ' ' && !out.empty() && out.back() == ' ') continue;
      out += r.out[i];
    }
    return out;
  }

  /// "METHOD api_path body" of every request but the reads, in order.
  std::vector<std::string> writes() const { return standin::WriteRequests(server); }
};

}  // namespace vestak::testsupport
