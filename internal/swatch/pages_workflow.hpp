#pragma once
// The managed Pages workflow, rendered from the catalogue template of one
// generator with the site's source path and the branch that publishes it.

#include <string>
#include <string_view>

#include "internal/platform/error.hpp"

namespace vestak::swatch {

/// Renders `pages/<generator>.yml` for the generator ("static", "hugo" or
/// "jekyll"), the project-relative site path and the branch. Refuses, in
/// this order: an unsupported generator ("unsupported pages generator %q"),
/// a path that is empty, absolute, not clean, above the project, or holds a
/// backslash, CR, LF, NUL or "${{" ("unsafe pages path %q"), and a branch
/// that `workflowBranchFilter` refuses.
Result<std::string> PagesContent(std::string_view generator, std::string_view path, std::string_view branch);

/// Package-internal (also used by the Go build workflow's renderer): checks
/// a branch name for a workflow branch filter and escapes "+" and "!" with
/// a backslash. Refuses an empty name, one holding a backslash, CR, LF,
/// NUL, "~", "^", ":", "?", "*", "[", "..", "@{" or "${{", one beginning
/// with "-" or "/" and one ending with "/" ("unsafe workflow branch %q").
Result<std::string> workflowBranchFilter(std::string_view branch);

/// The quoting of template values: a YAML double-quoted scalar with
/// backslash escapes; printable characters, non-ASCII ones included, stay.
std::string QuoteYAMLValue(std::string_view s);

}  // namespace vestak::swatch
