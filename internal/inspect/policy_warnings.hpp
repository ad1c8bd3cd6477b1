#pragma once
// The warnings an alteration run prints before its stages for the
// policies the inspectors find in the way of its swatches.

#include <string>
#include <vector>

#include "internal/platform/error.hpp"
#include "internal/platform/writer.hpp"

namespace vestak::inspect {

/// Inspects the swatches at `paths` in order and writes a "warning: "
/// line to `warnings` for each JavaScript reason (once), each Shell reason
/// and each Python warning (once) that asks for adoption by hand. The
/// first failed inspection ends the search; its warnings stay written.
Error WarnAboutPolicies(const std::string& projectDir, const std::vector<std::string>& paths,
                        platform::Writer& warnings);

}  // namespace vestak::inspect
