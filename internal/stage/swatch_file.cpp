/*
 * Takes a swatch from destination check to result row. The check must come first, because its
 * answer decides whether first-fit copies or keeps the file. With `write` unset the same path
 * yields the same kind of row without writing content, and the first error ends the sequence.
 */
#include "internal/stage/swatch_file.hpp"

#include <string>

#include "internal/files/atomic_write.hpp"
#include "internal/platform/quote.hpp"

namespace vestak::stage {

Result<bool> checkSwatchDestination(const platform::RootFS& root, std::string_view path, bool write) {
  // Parents come before the destination itself; their error is returned as it is, without the
  // "checking swatch" prefix.
  if (Error err = files::checkParents(root, path, kSwatchParentLabel)) return err;
  auto present = files::prepareSwatchDestination(root, path, write);
  if (!present.ok()) return Error::Wrap("checking swatch " + platform::Quote(path) + ": ", present.error());
  return present;
}

Result<SwatchResult> writeSwatch(const platform::RootFS& root, std::string_view path, std::string_view content,
                                 bool write, SwatchCategory category) {
  if (write) {
    if (Error err = files::writeFile(root, path, content)) return err;
  }
  // The category is the caller's and stays the same whether or not anything was written.
  return SwatchResult{std::string(path), category, {}};
}

Result<SwatchResult> firstFitSwatch(const platform::RootFS& root, std::string_view path, std::string_view content,
                                    bool present, bool write) {
  if (!present) return writeSwatch(root, path, content, write, SwatchCategory::WouldCopy);
  // A new file is linked into place; a run killed right after that may have
  // left its temporary beside a file that now needs nothing.
  if (write) {
    // A failed cleanup fails the whole step, so no skipped row is returned.
    if (Error err = files::removeLeftoversBeside(root, path)) return err;
  }
  return SwatchResult{std::string(path), SwatchCategory::Skipped, NamedReason::FirstFitExists};
}

Result<SwatchResult> processFirstFitSwatch(const platform::RootFS& root, std::string_view path,
                                           std::string_view content, bool write) {
  Result<bool> present = checkSwatchDestination(root, path, write);
  if (!present.ok()) return present.error();
  return firstFitSwatch(root, path, content, *present, write);
}

}  // namespace vestak::stage
