/*
 * Turns the outcome of inspect::applyShellStarter into one swatch row, either skipped with the
 * policy's reason or "would copy".
 */
#include "internal/projecttree/shell_starter.hpp"

#include <string>

#include "internal/inspect/shell_starter.hpp"

namespace vestak::projecttree {

Result<stage::SwatchResult> processShellStarter(const platform::RootFS& root, std::string_view path,
                                                swatch::AlterationMode alteration, std::string_view content,
                                                stage::ApplyMode mode) {
  (void)alteration;  // "always" and "first-fit" are treated alike
  Result<inspect::shellStarterOutcome> done = inspect::applyShellStarter(root, path, content, stage::ShouldWrite(mode));
  if (!done.ok()) return done.error();
  if (done->skipped) {
    return stage::SwatchResult{std::string(path), stage::SwatchCategory::Skipped,
                               stage::SwatchReason::Text(done->reason)};
  }
  // Reached in a preview as well, so the row alone does not say that a file was written; that
  // depends on `mode`.
  return stage::SwatchResult{std::string(path), stage::SwatchCategory::WouldCopy, {}};
}

}  // namespace vestak::projecttree
