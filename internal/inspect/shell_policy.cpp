/*
 * Looks for existing shell settings from the project directory upward and decides whether a new
 * settings file may be added. InspectShellPolicy resolves the project to its real path, then hands
 * each candidate name in each directory to inspectShellPolicyFile; the first refusal or decisive
 * find ends the walk. The result carries a reason, a flag that a person must decide and a flag
 * that a file is present, and an empty reason means no objection.
 */
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "internal/files/rooted_files.hpp"
#include "internal/files/safe_read.hpp"
#include "internal/inspect/policy.hpp"
#include "internal/inspect/policy_dirs.hpp"
#include "internal/platform/rootfs.hpp"
#include "internal/swatch/registry.hpp"

namespace vestak::inspect {

namespace {

ShellPolicy shellPolicyWarning(const std::string& path, const std::string& detail, bool present = false) {
  return ShellPolicy{"Shell manual adoption required for " + path + ": " + detail + ". Existing files stay unchanged",
                     true, present};
}

/// One candidate as the file check found it: the bytes of an existing
/// file, or the refusal that stopped the check.
struct shellPolicyFile {
  bool found = false;
  std::string content;
  std::string refusal;
};

// The candidate `abs` read from the file system root, refusing links and
// unreadable files or parents anywhere on its way.
shellPolicyFile inspectShellPolicyFile(const std::string& abs) {
  shellPolicyFile out;
  // The path must name something below the root: "/a" passes, while "/" would leave an empty
  // relative name.
  if (abs.size() < 2 || abs[0] != '/') {
    out.refusal = "cannot resolve policy path";
    return out;
  }
  const std::string rel = abs.substr(1);
  Result<platform::RootFS> root = platform::RootFS::Open("/");
  if (!root.ok()) {
    out.refusal = "cannot open policy filesystem";
    return out;
  }
  // Each return after the open goes through here, so the root handle is closed on refusals too.
  auto done = [&](shellPolicyFile r) {
    (void)root->Close();
    return r;
  };
  if (Error err = files::checkParents(*root, rel, "Shell policy parent")) {
    out.refusal = err.Message();
    return done(out);
  }
  // For "work/project/.shellcheckrc" this visits "work/project", then "work", and stops at ".". A
  // parent with no execute bit at all is refused, for example mode 0600, since 0600 & 0111 is 0.
  for (std::string dir = files::parentDir(rel); dir != "."; dir = files::parentDir(dir)) {
    Result<platform::FileInfo> info = root->Lstat(dir);
    if (!info.ok() && platform::IsNotExist(info.error())) continue;
    if (!info.ok() || (info->mode & 0111) == 0) {
      out.refusal = "cannot safely inspect an accessible policy parent";
      return done(out);
    }
  }
  Result<platform::FileInfo> info = root->Lstat(rel);
  // A missing file is an ordinary answer: found and refusal both stay unset, and the caller tries
  // the next candidate.
  if (!info.ok() && platform::IsNotExist(info.error())) return done(out);
  if (!info.ok() || !info->IsRegular() || (info->mode & 0444) == 0) {
    out.refusal = "cannot safely inspect a readable regular file";
    return done(out);
  }
  out.found = true;
  files::inspectedFile read = files::readInspectedFile("/", rel);
  out.content = std::move(read.content);
  out.refusal = std::move(read.reason);
  return done(out);
}

}  // namespace

Result<ShellPolicy> InspectShellPolicy(const std::string& projectDir, const std::string& path) {
  if (path != ".shellcheckrc" && path != ".editorconfig") return ShellPolicy{};
  Result<std::string> abs = absoluteDir(projectDir);
  if (!abs.ok()) return abs.error();
  char buf[PATH_MAX];
  // Links are resolved first so that the upward walk follows the real parents. Failure here is a
  // warning, not an error.
  if (!::realpath(abs->c_str(), buf)) return shellPolicyWarning(*abs, "cannot resolve project directory");
  const std::string project = buf;
  const bool rc = path == ".shellcheckrc";
  const std::vector<std::string> names =
      rc ? std::vector<std::string>{".shellcheckrc", "shellcheckrc"} : std::vector<std::string>{".editorconfig"};

  for (const std::string& dir : dirsUpward(project)) {
    for (const std::string& name : names) {
      const std::string candidate = joinDir(dir, name);
      shellPolicyFile file = inspectShellPolicyFile(candidate);
      // Tested before found, so a parent's .editorconfig that is a link stops the walk, although a
      // readable one there would be passed over.
      if (!file.refusal.empty()) return shellPolicyWarning(candidate, file.refusal);
      if (!file.found) continue;
      if (rc) return ShellPolicy{"existing Shell policy preserved: " + candidate, false, true};
      if (dir != project) continue;  // only the project's own EditorConfig counts
      Result<std::string> shipped = swatch::Content(".editorconfig");
      if (!shipped.ok()) return shipped.error();
      // The comparison is byte for byte; one added space already leads to the warning below.
      if (file.content == *shipped) return ShellPolicy{"existing Shell policy preserved: " + candidate, false, true};
      return shellPolicyWarning(candidate, "shared EditorConfig needs manual review of the Shell section", true);
    }
  }
  if (!rc) return ShellPolicy{};
  // No rc file here or above: ShellCheck may still find one of its own
  // (a user-level file, SHELLCHECK_OPTS), so a person decides.
  return shellPolicyWarning(path, "native rc lookup needs manual verification on Windows or with SHELLCHECK_OPTS");
}

}  // namespace vestak::inspect
