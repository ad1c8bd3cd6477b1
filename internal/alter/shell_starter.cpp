/*
 * Passes a starter file's content to the inspect package and turns the outcome into one result
 * row. Errors go back unchanged and a skip keeps its reason; any other outcome gives a kWouldCopy
 * row, whether or not writing was asked for.
 */
#include "internal/alter/shell_starter.hpp"

#include <string>

#include "internal/inspect/shell_starter.hpp"

namespace vestak::alter {

Result<SwatchResult> processShellStarter(const platform::RootFS& root, std::string_view path,
                                         std::string_view alteration, std::string_view content, ApplyMode mode) {
  (void)alteration;  // "always" and "first-fit" are treated alike
  Result<inspect::shellStarterOutcome> done = inspect::applyShellStarter(root, path, content, ShouldWrite(mode));
  if (!done.ok()) return done.error();
  if (done->skipped) return SwatchResult{std::string(path), std::string(kSkipped), done->reason};
  return SwatchResult{std::string(path), std::string(kWouldCopy), ""};
}

}  // namespace vestak::alter
