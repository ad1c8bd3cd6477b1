/*
 * Measures the current working directory and prints the resulting report. The stage begins with a
 * start event and ends with either an error or a complete event, after which the progress is
 * stopped and only then are warnings and the report written.
 */
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "cmd/vestak/commands.hpp"
#include "internal/measure/measure.hpp"
#include "internal/output/document.hpp"
#include "internal/output/progress.hpp"
#include "internal/platform/rootfs.hpp"

namespace vestak::cmd {

namespace {

constexpr const char* kMeasureStage = "measure";
constexpr const char* kMeasureStart = "Measuring local files";
constexpr const char* kMeasureDone = "Local files measured";

}  // namespace

Error MeasureCmd::Run() {
  vestak::output::Policy policy = PolicyOrDefault();
  vestak::output::Progress progress = vestak::output::StartProgress(policy);
  // Both early returns go through here, so a failed stage is closed and the progress stopped
  // before the error reaches the caller, which writes it.
  auto fail = [&](Error err) {
    progress.Observe(CommandStageEvent(kMeasureStage, kMeasureStart, vestak::output::kPhaseError, err));
    progress.Stop();
    return err;
  };
  progress.Observe(CommandStageEvent(kMeasureStage, kMeasureStart, vestak::output::kPhaseStart));

  char buf[PATH_MAX];
  if (!::getcwd(buf, sizeof buf)) {
    return fail(Error::Wrap("getting working directory: ",
                            Error::Make<platform::PathError>("getcwd", ".", errno)));
  }
  const std::string dir = buf;
  Result<measure::MeasureResult> measured = measure::Measure(dir);
  if (!measured.ok()) return fail(measured.error());
  progress.Observe(CommandStageEvent(kMeasureStage, kMeasureDone, vestak::output::kPhaseComplete));
  progress.Stop();
  for (const std::string& warning : measured->warnings) (void)Stderr().Write("warning: " + warning + "\n");

  // "/work/proj" gives "proj"; the root is set apart because cutting after its only slash would
  // leave an empty name.
  const std::string context = dir == "/" ? "/" : dir.substr(dir.rfind('/') + 1);
  vestak::output::Document doc = measure::measureDocument(context, *measured);
  // A report that cannot be written does not change the outcome.
  static_cast<void>(vestak::output::Print(
      policy, measure::FormatOutput(measured->health, measured->drift, measured->configExists), doc));
  return Error();
}

}  // namespace vestak::cmd
