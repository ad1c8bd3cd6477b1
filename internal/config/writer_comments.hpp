#pragma once
// The user's own comments of `.vestak.yml` carried into a rewrite: a
// full-line comment stays before the line it stood before, a trailing
// comment stays behind its line, as long as that line is still written
// with the same text in the same section.

#include <string>
#include <string_view>
#include <vector>

namespace vestak::config {

/// A rewrite with the user's comments placed back.
struct commentedConfig {
  std::string text;
  /// The comments that had nowhere to go, as they were written.
  std::vector<std::string> dropped;
};

/// `rendered` (a fresh text of the writer) with the comments of `previous`
/// (the file it replaces) that the writer did not write itself. The
/// header line and the writer's explanatory comments are never copied.
commentedConfig KeepUserComments(std::string_view previous, std::string_view rendered);

}  // namespace vestak::config
