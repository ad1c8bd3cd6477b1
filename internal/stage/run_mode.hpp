#pragma once
// The run mode every stage of an alteration run receives, shared by the
// run and the feature packages it calls.

namespace vestak::stage {

/// How a run treats the project: preview (`baste`), apply (`alter`) or
/// apply with recut (`alter --recut`). Rows are worded as previews in
/// every mode; the report decides from the mode what was applied.
enum class ApplyMode : int {
  ModePreview = 0,
  ModeApply = 1,
  ModeRecut = 2,
};

/// True for the apply modes: the question every stage asks before it writes.
inline bool ShouldWrite(ApplyMode mode) { return mode == ApplyMode::ModeApply || mode == ApplyMode::ModeRecut; }

}  // namespace vestak::stage
