#pragma once
// The owned destinations chosen for a configuration, their rendered
// content and the plan of what happens to each.

#include <map>
#include <string>
#include <vector>

namespace vestak::alter {

/// One owned destination chosen for a configuration, with whether the
/// configuration enables it.
struct managedSelection {
  std::string Path;
  bool Enabled = false;
};

/// Destination path to rendered bytes.
using managedRenderedFiles = std::map<std::string, std::string>;

/// The plan of one destination.
struct managedPlanFile {
  std::string Path;
};

/// The plan of every selected destination, in managed order.
struct managedPlan {
  std::vector<managedPlanFile> Files;
};

}  // namespace vestak::alter
