#pragma once
// What an alteration run returns beside its error, and the one way its
// stages add a next step to it.

#include <string>
#include <string_view>

#include "internal/output/document.hpp"

namespace vestak::stage {

/// What a run returns beside its error; on failure the partial report.
struct ExecuteResult {
  output::Document Report;
  /// The aligned result lines, then every text the reporting steps
  /// appended (guidance texts included), in the order appended.
  std::string PlainText;
};

/// Adds one next step to the report and its raw text to the plain text;
/// a blank text adds nothing. Entries are numbered in the order added.
void appendGuidance(ExecuteResult& result, std::string_view text, output::GuidanceKind kind);

}  // namespace vestak::stage
