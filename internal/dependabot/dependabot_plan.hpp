#pragma once
// The Dependabot decision of a run, its file row and its report guidance.
// The run owns `.github/dependabot.yml` only when `.vestak.yml` lists it
// and the file is missing or carries the ownership marker; the bytes it
// publishes are the marker line and one of two catalogue bodies, chosen by
// the project's Go state.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "internal/config/config.hpp"
#include "internal/platform/error.hpp"
#include "internal/platform/rootfs.hpp"
#include "internal/stage/results.hpp"
#include "internal/stage/run_report.hpp"

namespace vestak::dependabot {

inline constexpr std::string_view kDependabotPath = ".github/dependabot.yml";
inline constexpr std::string_view kDependabotAlternatePath = ".github/dependabot.yaml";
inline constexpr std::string_view kDependabotParentPath = ".github";
/// The largest destination read and the largest output published.
inline constexpr uint64_t kDependabotMaxBytes = 1048576;

/// What the configuration asks for.
struct dependabotSelection {
  bool Configured = false;
  /// None for a word outside the vocabulary.
  std::optional<swatch::AlterationMode> Alteration;
  bool GoDeclared = false;
  bool GoEnabled = false;
};

/// The selection of `cfg` (may be absent: nothing is configured).
dependabotSelection dependabotSelectionFromConfig(const config::Config* cfg);

/// The type of one inspected entry.
enum class dependabotDestinationKind : uint8_t {
  missing = 0,
  regular = 1,
  symlink = 2,
  directory = 3,
  other = 4,
};

/// Whether an entry exists, with its identity (status without following
/// links) when it does.
struct dependabotIdentitySnapshot {
  std::string Path;
  bool Exists = false;
  std::optional<platform::FileInfo> Identity;
};

/// One inspected entry: its kind, its bytes when it was read (a regular
/// file, at most 1 MiB) and its identity (absent when missing).
struct dependabotDestinationSnapshot {
  std::string Path;
  dependabotDestinationKind Kind = dependabotDestinationKind::missing;
  std::optional<std::string> Content;
  std::optional<platform::FileInfo> Identity;
};

/// The disk state a plan rests on.
struct dependabotSnapshot {
  dependabotIdentitySnapshot Root;
  dependabotIdentitySnapshot Parent;
  dependabotDestinationSnapshot Alternate;
  dependabotDestinationSnapshot Destination;
};

/// What a run does with `.github/dependabot.yml`.
enum class dependabotOutcome : uint8_t {
  notRequested = 0,
  foreign = 1,
  unchanged = 2,
  create = 3,
  replace = 4,
};

/// The Dependabot decision of a run. Filled by the plan; read by the run
/// driver, the publication and the local-only refresh.
struct dependabotPlan {
  dependabotSnapshot Snapshot;
  dependabotOutcome Outcome = dependabotOutcome::notRequested;
  bool GoKnown = false;
  bool GoEnabled = false;
  /// The bytes to publish (marker line and body); empty without output.
  std::string Output;
};

/// A refusal caused by the state of the destination, its parent or the
/// project root: "dependabot destination \".github/dependabot.yml\"
/// conflicts: <reason>".
class dependabotConflictError : public ErrorNode {
 public:
  explicit dependabotConflictError(std::string reason) : reason_(std::move(reason)) {}
  std::string Message() const override;
  const std::string& Reason() const { return reason_; }

 private:
  std::string reason_;
};

/// A conflict error with `reason`.
Error dependabotConflict(std::string reason);

/// A body that identifies one Go state.
struct dependabotCanonicalBody {
  std::string Content;
  bool GoEnabled = false;
};

/// The catalogue bodies and the two legacy forms they are recognised by.
struct dependabotBodies {
  std::string enabled;
  std::string disabled;
  std::vector<dependabotCanonicalBody> legacy;
};

/// The Go-enabled and Go-disabled bodies of the catalogue (LF-only) and the
/// legacy bodies, legacy Go-enabled first.
Result<dependabotBodies> renderDependabotBodies();

/// The decision for a selection and a snapshot; every refusal is a
/// conflict error, and a plan that comes with an error is empty.
Result<dependabotPlan> planDependabot(const dependabotSelection& selection, const dependabotSnapshot& snapshot,
                                      const dependabotBodies& bodies);

/// The Go state of an owned file's content, when exactly one state's bodies
/// (current or legacy, LF or CR LF) match it.
std::optional<bool> recogniseDependabotState(std::string_view content, const dependabotBodies& bodies);

/// The file row of the destination for the plan.
stage::SwatchResult dependabotResult(const dependabotPlan& plan);

/// The "conflict" row for a refusal caused by the state of the
/// destination, its parent or the project root; false for other errors.
bool dependabotConflictResult(const Error& err, stage::SwatchResult& row);

/// Adds the Dependabot guidance to the run's report. The plan may be
/// absent (a run that failed before it was made).
void appendDependabotReporting(stage::ExecuteResult& result, const std::vector<stage::SwatchResult>& rows,
                               const dependabotPlan* plan);

}  // namespace vestak::dependabot
