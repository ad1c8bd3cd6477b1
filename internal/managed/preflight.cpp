/*
 * Gathers from disk what the planner needs and refuses early what would clash.
 * preflightManagedFiles sorts the selections, checks the rendered recipes, opens the project root,
 * looks for a leftover Go recipe file, takes a snapshot of each destination and hands all of it to
 * planManagedFiles. It only reads, and the first error ends the run. The snapshots share one
 * budget of bytes, which shrinks with each file read.
 */
#include "internal/managed/preflight.hpp"

#include <algorithm>

#include "internal/files/rooted_files.hpp"
#include "internal/managed/quality.hpp"
#include "internal/platform/quote.hpp"
#include "internal/platform/text.hpp"
#include "internal/stage/marker.hpp"

namespace vestak::managed {

namespace {

using platform::Quote;

constexpr std::string_view kCoreRecipes = "just/vestak.just";
constexpr std::string_view kLegacyGo = "just/go.just";
// Owned destinations are small; anything bigger is not a file this tool
// wrote. The cap holds for one file and for all of a run's together.
constexpr uint64_t kSnapshotLimit = 64u << 20;
// As this equals the per-file cap, a run starts with a limit that is not below the cap;
// snapshotManagedDestination tells the two limits apart by that.
constexpr uint64_t kSnapshotTotalLimit = 64u << 20;

// Looked for only in a file that carries the marker; an unmarked one is checked just for "build",
// "test" and "lint".
constexpr std::string_view kLegacyGoRecipes[] = {
    "build",  "test",       "lint",    "build-go",      "test-go",     "lint-go",      "_lint-go",      "check-go",
    "vet-go", "fmt-go",     "fmt-check-go", "tidy-go", "tidy-check-go", "coverage-go", "complexity-go"};

}  // namespace

// Compares from the first column, so indented body lines don't match. A leading '@' is skipped, as
// Just allows it before a recipe name. "@build target:" defines build, "build-go:" does not
// because '-' follows the name, and "build := 1" is an assignment because '=' follows the colon.
bool hasManagedRecipe(std::string_view source, std::string_view name) {
  for (std::string_view line : platform::Split(source, '\n')) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty() && line.front() == '@') line.remove_prefix(1);
    if (line.substr(0, name.size()) != name) continue;
    std::string_view rest = line.substr(name.size());
    if (rest.empty() || (rest[0] != ' ' && rest[0] != '\t' && rest[0] != ':')) continue;
    size_t colon = rest.find(':');
    if (colon == std::string_view::npos) continue;
    // A colon at the very end has no next character, so the size is tested before the index is
    // used.
    if (colon + 1 == rest.size() || rest[colon + 1] != '=') return true;
  }
  return false;
}

// Searches the core file for each body in its final, indented form, so a change in indentation
// counts as missing too. A fragment with no body for an operation is skipped, and an absent
// rendered file gives the same error as an absent body.
Error validateEnabledManagedRecipes(const std::vector<managedSelection>& selections,
                                    const managedRenderedFiles& rendered) {
  for (const managedSelection& s : selections) {
    if (!s.Enabled) continue;
    for (std::string_view op : kOperations) {
      std::string body = managedRecipeBody(op, s.Entry);
      if (body.empty()) continue;
      Result<std::string> text = managedContribution(op, body);
      if (!text.ok()) return text.error();
      std::string indented = indentManagedQualityBody(*text);
      auto own = rendered.find(s.Entry.Path);
      auto core = rendered.find(std::string(kCoreRecipes));
      if (own == rendered.end() || core == rendered.end() || core->second.find(indented) == std::string::npos) {
        return Error::New("enabled managed " + std::string(op) + " contribution " + Quote(body) +
                          " is missing from core");
      }
    }
  }
  return Error();
}

Error preflightLegacyGoRecipes(const platform::RootFS& root, const std::vector<managedSelection>& selections) {
  // A selected "just/go.just", enabled or not, is left to the planner, which writes, removes or
  // refuses it. Only one that would stay behind is examined here.
  for (const managedSelection& s : selections) {
    if (s.Entry.Path == kLegacyGo) return Error();
  }
  if (Error err = files::checkParents(root, kLegacyGo, "legacy Go fragment parent")) return err;
  Result<platform::FileInfo> info = root.Lstat(kLegacyGo);
  if (!info.ok()) {
    if (platform::IsNotExist(info.error())) return Error();
    return Error::Wrap("checking retained Go fragment " + Quote(kLegacyGo) + ": ", info.error());
  }
  // Lstat does not follow links, so a link or directory here ends the check without any content
  // being read.
  if (!info->IsRegular()) return Error();
  Result<std::string> content = root.ReadFileLimited(kLegacyGo, kSnapshotLimit);
  if (!content.ok()) return Error::Wrap("reading retained Go fragment " + Quote(kLegacyGo) + ": ", content.error());
  // Without the marker the file is the user's own, and only the three names that clash with the
  // core recipes matter; a "vet-go" in it is accepted.
  if (!stage::hasManagedMarker(*content, kLegacyGo)) {
    for (std::string_view recipe : {"build", "test", "lint"}) {
      if (hasManagedRecipe(*content, recipe)) {
        return Error::New("retained fragment " + Quote(kLegacyGo) + " defines the core " + std::string(recipe) +
                          " recipe; remove or rename that recipe before adopting the managed loader");
      }
    }
    return Error();
  }
  for (std::string_view recipe : kLegacyGoRecipes) {
    if (hasManagedRecipe(*content, recipe)) {
      return Error::New("retained managed fragment " + Quote(kLegacyGo) + " still defines the legacy " +
                        std::string(recipe) +
                        " recipe; set languages.go to true to migrate it, or remove or rename that recipe before "
                        "retrying");
    }
  }
  return Error();
}

Result<managedDestinationSnapshot> snapshotManagedDestination(const platform::RootFS& root,
                                                              const managedSelection& selection) {
  return snapshotManagedDestination(root, selection, kSnapshotLimit);
}

// Parents are checked before the path itself is looked at. A refusal there comes back as an error,
// so a snapshot from here has UnsafeParent false. A missing destination is a normal result, not a
// failure.
Result<managedDestinationSnapshot> snapshotManagedDestination(const platform::RootFS& root,
                                                              const managedSelection& selection, uint64_t limit) {
  const std::string& path = selection.Entry.Path;
  if (Error err = files::checkParents(root, path, "managed destination parent")) return err;
  managedDestinationSnapshot snap{path, managedDestinationKind::Missing, "", false};
  Result<platform::FileInfo> info = root.Lstat(path);
  if (!info.ok()) {
    if (platform::IsNotExist(info.error())) return snap;
    return Error::Wrap("checking managed destination " + Quote(path) + ": ", info.error());
  }
  switch (info->type) {
    case platform::FileType::Symlink: snap.Kind = managedDestinationKind::Symlink; break;
    case platform::FileType::Dir: snap.Kind = managedDestinationKind::Directory; break;
    case platform::FileType::Regular: {
      snap.Kind = managedDestinationKind::Regular;
      // The planner keeps such a file whatever it holds, so it is not read, and its size neither
      // fails the run nor uses up the budget.
      if (isProtected(selection.Entry.Policy)) break;
      // The caller's limit can lower the per-file cap but not raise it.
      Result<std::string> content = root.ReadFileLimited(path, std::min(limit, kSnapshotLimit));
      if (!content.ok()) {
        // Chooses the message. With 60 MiB already read, 4 MiB are left and a 5 MiB file fails on
        // the total. With the full 64 MiB still left, a file that is too large fails under the
        // plain read error below.
        if (limit < kSnapshotLimit && content.error().Is<platform::ErrTooLarge>()) {
          return Error::New("reading managed destination " + Quote(path) + ": the owned destinations together exceed " +
                            std::to_string(kSnapshotTotalLimit >> 20) + " MiB");
        }
        return Error::Wrap("reading managed destination " + Quote(path) + ": ", content.error());
      }
      snap.Content = std::move(*content);
      break;
    }
    default: snap.Kind = managedDestinationKind::Other; break;
  }
  return snap;
}

Result<managedPlan> preflightManagedFiles(const std::string& projectDir, const std::vector<managedSelection>& selections,
                                          const managedRenderedFiles& rendered) {
  Result<std::vector<managedSelection>> ordered = orderManagedSelections(selections);
  if (!ordered.ok()) return ordered.error();
  // Needs no disk access, so a bad rendering is reported before the project root is opened.
  if (Error err = validateEnabledManagedRecipes(*ordered, rendered)) return err;
  Result<platform::RootFS> root = platform::RootFS::Open(projectDir);
  if (!root.ok()) return Error::Wrap("opening managed project root " + Quote(projectDir) + ": ", root.error());
  if (Error err = preflightLegacyGoRecipes(*root, *ordered)) return err;
  std::vector<managedDestinationSnapshot> snapshots;
  uint64_t left = kSnapshotTotalLimit;
  for (const managedSelection& s : *ordered) {
    Result<managedDestinationSnapshot> snap = snapshotManagedDestination(*root, s, left);
    if (!snap.ok()) return snap.error();
    // Can't wrap below zero, because the read was capped at what was left. Missing, linked and
    // protected destinations have empty content and take nothing off.
    left -= snap->Content.size();
    snapshots.push_back(std::move(*snap));
  }
  (void)root->Close();
  // Sorts and checks the list again, which leaves an ordered list as it is, and pairs the
  // snapshots by path.
  return planManagedFiles(*ordered, rendered, snapshots);
}

}  // namespace vestak::managed
