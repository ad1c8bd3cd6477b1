#include "internal/stage/run_report.hpp"

#include <string>

#include "internal/platform/text.hpp"

namespace vestak::stage {

void appendGuidance(ExecuteResult& result, std::string_view text, output::GuidanceKind kind) {
  std::string raw(text);
  if (raw.find_first_not_of(" \t\r\n\v\f") == std::string::npos) return;
  result.PlainText += raw;
  std::string shown = platform::ReplaceAll(raw, "1. Run: vestak alter", "1. Run: `vestak alter`");
  shown = platform::ReplaceAll(shown, "Run vestak baste again. When the wiki checks pass, run vestak alter.",
                     "Run `vestak baste` again. When the wiki checks pass, run `vestak alter`.");
  size_t first = shown.find_first_not_of('\n');
  size_t last = shown.find_last_not_of('\n');
  shown = first == std::string::npos ? std::string() : shown.substr(first, last - first + 1);
  output::Guidance guidance;
  guidance.Order = static_cast<int>(result.Report.Guidance.size()) + 1;
  guidance.Text = std::move(shown);
  guidance.Kind = kind;
  result.Report.Guidance.push_back(std::move(guidance));
}

}  // namespace vestak::stage
