/*
 * Checks the pages section one setting at a time and returns the first failure, so the order of
 * the calls in ValidatePages decides which of several faults is reported. Path checks translate a
 * fault from the platform's local-path test into a message, and only a path without such a fault
 * goes on to the .git test. Branch names are tested by rules written out here, while domains and
 * links are handed to other functions.
 */
#include "internal/config/validate_pages.hpp"

#include <cstring>
#include <vector>

#include "internal/config/config.hpp"
#include "internal/config/validate_messages.hpp"
#include "internal/config/web_address.hpp"
#include "internal/platform/local_path.hpp"
#include "internal/platform/quote.hpp"
#include "internal/platform/text.hpp"

namespace vestak::config {

namespace {

// Used for the text of the message only. A key counts as unknown because it is in the section's
// Extra map, so adding a name here does not make the setting accepted.
const std::vector<std::string> kPagesKeys{"enabled", "generator", "path", "branch", "cname", "links"};

// Bytes a configured path must not hold: they would end a line, name a
// drive or break out of a shell or YAML quote.
constexpr std::string_view kUnsafePathBytes("\\\n\r\0:$`\"'", 9);

// The byte set states its length of 9 because it contains a NUL, where a view built from the
// literal alone would end.
platform::LocalPathFault relativePathFault(std::string_view path) {
  return platform::CheckLocalPath(path, {kUnsafePathBytes, platform::ControlRule::kRefuseAll});
}

// A path that passed the local-path rules and still leads into a Git
// directory, in any letter case (case-insensitive file systems map ".GIT"
// onto ".git"): writing there would corrupt the repository.
Error gitDirectoryFault(std::string_view field, std::string_view path) {
  if (!platform::NamesGitDirectory(path)) return Error();
  return Error::New(std::string(field) + " " + platform::Quote(path) + " must not reach into a .git directory");
}

}  // namespace

Error validateSafeRelativePath(std::string_view field, std::string_view path) {
  using platform::LocalPathFault;
  switch (relativePathFault(path)) {
    case LocalPathFault::kNone:
      return gitDirectoryFault(field, path);
    case LocalPathFault::kEmptyOrAbsolute:
    case LocalPathFault::kRefusedByte:
      return Error::New(std::string(field) + " must be a safe project-relative path");
    case LocalPathFault::kBadElement:
      return Error::New(std::string(field) + " must not contain empty, dot, or traversal components");
    // Control characters and invalid UTF-8 leave the switch and share the message after it.
    case LocalPathFault::kControl:
    case LocalPathFault::kInvalidUTF8:
      break;
  }
  return Error::New(std::string(field) + " must not contain control characters");
}

// Follows the same mapping as validateSafeRelativePath, but the first message says "directory". An
// absent path passes; one that is present and empty fails.
Error validatePagesPath(const std::optional<std::string>& path) {
  if (!path) return Error();
  using platform::LocalPathFault;
  switch (relativePathFault(*path)) {
    case LocalPathFault::kNone:
      return gitDirectoryFault("pages.path", *path);
    case LocalPathFault::kEmptyOrAbsolute:
    case LocalPathFault::kRefusedByte:
      return Error::New("pages.path must be a safe project-relative directory");
    case LocalPathFault::kBadElement:
      return Error::New("pages.path must not contain empty, dot, or traversal components");
    case LocalPathFault::kControl:
    case LocalPathFault::kInvalidUTF8:
      break;
  }
  return Error::New("pages.path must not contain control characters");
}

bool isValidGitBranch(std::string_view name) {
  // The empty test must come first, since front() and back() need at least one character.
  if (name.empty() || name == "@" || name.front() == '-' || name.back() == '.') return false;
  if (name.find("..") != std::string_view::npos || name.find("@{") != std::string_view::npos) return false;
  for (char c : name) {
    if (c == ' ' || c == '~' || c == '^' || c == ':' || c == '?' || c == '*' || c == '[' || c == '\\' ||
        c == '\x7f') {
      return false;
    }
  }
  if (containsControl(name)) return false;
  // These rules hold for each component, not just the whole name: "a/.b" fails on its second part,
  // and "x.lock/y" on its first. An empty component, as in "a//b", is refused before front() reads
  // it.
  for (std::string_view comp : platform::Split(name, '/')) {
    if (comp.empty() || comp.front() == '.' || comp.ends_with(".lock")) return false;
  }
  return true;
}

Error validatePagesBranch(const std::optional<std::string>& branch) {
  // An empty branch is an error, unlike an empty domain below, which counts as not set.
  if (branch && !isValidGitBranch(*branch)) return Error::New("pages.branch must be a valid branch name");
  return Error();
}

Error validatePagesCNAME(const std::optional<std::string>& cname) {
  if (!cname || cname->empty()) return Error();
  if (!isCustomDomain(*cname)) return Error::New("pages.cname must be a domain without a scheme or path");
  return Error();
}

Error ValidatePages(const Config& cfg) {
  if (!cfg.Pages) return Error();
  const auto& p = *cfg.Pages;
  if (Error err = unrecognisedSettings("pages", p.Extra, kPagesKeys)) return err;
  // The comparison is case-sensitive, so "Hugo" fails. An absent generator passes.
  if (p.Generator && *p.Generator != "static" && *p.Generator != "hugo" && *p.Generator != "jekyll") {
    return Error::New("pages.generator must be static, hugo, or jekyll");
  }
  if (Error err = validatePagesPath(p.Path)) return err;
  if (Error err = validatePagesBranch(p.Branch)) return err;
  if (Error err = validatePagesCNAME(p.CNAME)) return err;
  // The whole section is passed because whether a link is allowed depends on the generator too.
  return validatePagesLinks(p);
}

}  // namespace vestak::config
