#pragma once
// Semantic checks of the `pages` section, and the path and branch tests
// that the `pages` and `social` checks share.

#include <optional>
#include <string>
#include <string_view>

#include "internal/platform/error.hpp"

namespace vestak::model {
struct PagesSettings;
}

namespace vestak::config {

struct Config;

/// `pages`: known keys, generator, path, branch, custom domain and links.
Error ValidatePages(const Config& cfg);

/// A declared site directory must be a safe project-relative path that
/// does not lead into a .git directory ("pages.path %q must not reach into
/// a .git directory").
Error validatePagesPath(const std::optional<std::string>& path);
/// A declared publishing branch must be a valid branch name.
Error validatePagesBranch(const std::optional<std::string>& branch);
/// A declared, non-empty custom domain must be a plain domain name.
Error validatePagesCNAME(const std::optional<std::string>& cname);
/// Every declared link must name a link kind and hold an https URL (or, for
/// `email`, a bare address). Links are examined in the order they were
/// written, then any others in key order, so one file always reports the
/// same first failure.
Error validatePagesLinks(const model::PagesSettings& pages);

/// Whether a name is usable as a git branch: not empty, "@", "-…" or "….";
/// no "..", "@{", space, "~", "^", ":", "?", "*", "[", backslash, DEL or
/// control character; no component that is empty, begins with "." or ends
/// with ".lock".
bool isValidGitBranch(std::string_view name);

/// The safe project-relative path test with the field name in each message:
/// "<field> must be a safe project-relative path", "<field> must not contain
/// empty, dot, or traversal components", "<field> must not contain control
/// characters", and, for a path that passes those, "<field> %q must not
/// reach into a .git directory" when any element is ".git" in any letter
/// case. An empty text fails.
Error validateSafeRelativePath(std::string_view field, std::string_view path);

}  // namespace vestak::config
