#pragma once
// One `vestak measure` of a project directory: the health rows (the
// community-health files, the language policy files the tool would
// otherwise write, the social preview image) and the drift rows, and the
// report document built from them.

#include <string>
#include <vector>

#include "internal/measure/health.hpp"
#include "internal/output/document.hpp"
#include "internal/platform/error.hpp"

namespace vestak::measure {

struct MeasureResult {
  /// Sorted: missing, warning, present.
  std::vector<HealthResult> health;
  std::vector<DiffResult> drift;
  bool configExists = false;
  /// What the policy inspections passed over, each sentence once, for
  /// "warning: " lines.
  std::vector<std::string> warnings;
};

/// Measures `projectDir`; reads only. Fails when `.vestak.yml` cannot be
/// looked for or exists but cannot be loaded.
Result<MeasureResult> Measure(const std::string& projectDir);

/// The report of a measure; `context` is the last element of the
/// directory's path.
output::Document measureDocument(const std::string& context, const MeasureResult& result);

}  // namespace vestak::measure
