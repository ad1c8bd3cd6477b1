/*
 * Records one next step twice: raw in the plain text, and as a numbered entry with its commands in
 * backticks in the report.
 */
#include "internal/stage/run_report.hpp"

#include <string>

#include "internal/platform/text.hpp"

namespace vestak::stage {

void appendGuidance(ExecuteResult& result, std::string_view text, output::GuidanceKind kind) {
  if (platform::Trim(text).empty()) return;
  // Appended untrimmed, so the caller supplies any line breaks.
  result.PlainText += text;
  std::string shown = platform::ReplaceAll(text, "1. Run: vestak alter", "1. Run: `vestak alter`");
  shown = platform::ReplaceAll(shown, "Run vestak baste again. When the wiki checks pass, run vestak alter.",
                               "Run `vestak baste` again. When the wiki checks pass, run `vestak alter`.");
  output::Guidance guidance;
  // Counted before the push: the first entry gets 1.
  guidance.Order = static_cast<int>(result.Report.Guidance.size()) + 1;
  guidance.Text = std::string(platform::Trim(shown, "\n"));
  guidance.Kind = kind;
  result.Report.Guidance.push_back(std::move(guidance));
}

}  // namespace vestak::stage
