/*
 * Turns a configuration into a managed plan with report rows, and later applies that plan and
 * reports what really happened. Preparation selects, renders, checks recipe names, runs preflight
 * and builds one row for each planned file, plus rows for existing root files outside the
 * selection. The plan and its rows travel together in managedExecution, because confirmation
 * matches applied changes to planned rows by path. When the mode does not write, the planned rows
 * are the answer; otherwise they are filtered down to what was confirmed, with a conflict row
 * added if an ownership error stopped the apply.
 */
#include "internal/managed/execution.hpp"

#include <algorithm>
#include <map>

#include "internal/managed/preflight.hpp"
#include "internal/managed/registry.hpp"
#include "internal/platform/quote.hpp"
#include "internal/platform/text.hpp"

namespace vestak::managed {

namespace {

using platform::Quote;
using SC = stage::SwatchCategory;

// ASCII only: a letter or underscore, then also digits and hyphens. "build-all" passes, while "9x"
// and an empty word do not.
bool isIdentifier(std::string_view w) {
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  if (w.empty() || !letter(w[0])) return false;
  return std::all_of(w.begin() + 1, w.end(), [&](char c) { return letter(c) || (c >= '0' && c <= '9') || c == '-'; });
}

// Closes `root` and joins a failure to `err` under `what`.
Error closeRoot(platform::RootFS& root, const std::string& projectDir, const std::string& what, Error err) {
  Error closed = root.Close();
  if (closed) closed = Error::Wrap("closing managed project root " + Quote(projectDir) + " after " + what + ": ", closed);
  return Join({std::move(err), std::move(closed)});
}

}  // namespace

// The Dependabot file is added by hand to the registry's paths; a set keeps the result free of
// duplicates if both name the same one.
std::set<std::string> managedExcludedPaths() {
  std::set<std::string> paths;
  for (const managedRegistryEntry& e : fixedManagedRegistry()) paths.insert(e.Path);
  paths.insert(".github/dependabot.yml");
  return paths;
}

// Finds recipe headers by scanning lines rather than parsing, and shares one map across all the
// just files, so a name repeated in two files is caught as well as one repeated within a file.
Error validateManagedRecipeNames(const managedRenderedFiles& rendered) {
  std::map<std::string, std::string> seen;
  for (const auto& [path, content] : rendered) {  // the map is in byte order
    if (path != "justfile" && !path.ends_with(".just")) continue;
    for (std::string_view line : platform::Split(content, '\n')) {
      // Indented lines are recipe bodies, where a colon says nothing about a recipe name.
      if (line.empty() || line[0] == ' ' || line[0] == '\t' || line[0] == '#') continue;
      size_t colon = line.find(':');
      if (colon == std::string_view::npos || colon == 0) continue;
      // "version := '1'" is an assignment, not a recipe. The length check covers a header such as
      // "build:", where nothing follows the colon.
      if (colon + 1 < line.size() && line[colon + 1] == '=') continue;
      std::string_view head = line.substr(0, colon);
      size_t b = head.find_first_not_of(" \t");
      if (b == std::string_view::npos) continue;
      // Parameters are cut off: "build target:" gives "build". With no blank in the head, the
      // oversized count is clamped by substr and the whole head is taken.
      std::string_view word = head.substr(b, head.find_first_of(" \t", b) - b);
      // Drops other lines that hold a colon, such as an attribute "[doc('a: b')]", whose first
      // word starts with a bracket.
      if (!isIdentifier(word)) continue;
      auto [it, fresh] = seen.emplace(std::string(word), path);
      if (!fresh) {
        return Error::New("generated managed files contain duplicate recipe " + Quote(word) + " in " +
                          Quote(it->second) + " and " + Quote(path));
      }
    }
  }
  return Error();
}

// Reports the plan without changing files. The plan only says Write, so the disk is asked whether
// that means a copy or an overwrite. Any error discards the rows gathered so far.
Result<std::vector<managedResult>> managedPlannedResults(const std::string& projectDir,
                                                         const std::vector<managedPlanFile>& files) {
  Result<platform::RootFS> root = platform::RootFS::Open(projectDir);
  if (!root.ok()) {
    return Error::Wrap("opening managed project root " + Quote(projectDir) + " for reporting: ", root.error());
  }
  std::vector<managedResult> rows;
  Error err;
  for (const managedPlanFile& f : files) {
    const std::string& path = f.Selection.Entry.Path;
    switch (f.Operation) {
      // Here continue moves on to the next file, while a break leaves only the switch and reaches
      // the error check below it.
      case managedOperation::None: rows.push_back({path, SC::NoChange, {}}); continue;
      case managedOperation::Remove: rows.push_back({path, SC::WouldRemove, {}}); continue;
      case managedOperation::Preserve:
        rows.push_back({path, SC::Skipped,
                        f.Selection.Entry.Policy == managedPolicy::RootBootstrap
                            ? stage::NamedReason::ExistingRootPreserved
                            : stage::NamedReason::ExistingSharedPreserved});
        continue;
      case managedOperation::Write: {
        // Lstat doesn't follow links, so a dangling link counts as an existing destination and is
        // reported as an overwrite.
        Result<platform::FileInfo> info = root->Lstat(path);
        if (info.ok()) {
          rows.push_back({path, SC::WouldOverwrite, {}});
        } else if (platform::IsNotExist(info.error())) {
          rows.push_back({path, SC::WouldCopy, {}});
        } else {
          err = Error::Wrap("checking managed destination " + Quote(path) + " for reporting: ", info.error());
        }
        break;
      }
      default:
        err = Error::New("managed destination " + Quote(path) + " has an invalid reporting operation");
    }
    // Leaves the loop instead of returning, so that the root is still closed and a close failure
    // is joined.
    if (err) break;
  }
  err = closeRoot(*root, projectDir, "reporting", err);
  if (err) return err;
  return rows;
}

// Adds a skipped row for each root bootstrap file that exists but has no row yet. Paths already
// listed are passed over, since a second row for one path would make managedConfirmedResults fail.
Result<std::vector<managedResult>> appendPreservedManagedRoots(const std::string& projectDir,
                                                               std::vector<managedResult> rows) {
  std::set<std::string> listed;
  for (const managedResult& r : rows) listed.insert(r.Path);
  Result<platform::RootFS> root = platform::RootFS::Open(projectDir);
  if (!root.ok()) {
    return Error::Wrap("opening managed project root " + Quote(projectDir) + " for protected root reporting: ",
                       root.error());
  }
  Error err;
  for (const managedRegistryEntry& e : fixedManagedRegistry()) {
    if (e.Policy != managedPolicy::RootBootstrap || listed.count(e.Path)) continue;
    // The enabled selection is made up for this snapshot alone; it doesn't enter the plan, so the
    // file is reported but not written.
    Result<managedDestinationSnapshot> snap = snapshotManagedDestination(*root, {e, true});
    if (!snap.ok()) {
      err = snap.error();
      break;
    }
    switch (snap->Kind) {
      // Nothing stands there to be preserved, so there is no row.
      case managedDestinationKind::Missing: continue;
      case managedDestinationKind::Regular:
      case managedDestinationKind::Symlink:
        rows.push_back({e.Path, SC::Skipped, stage::NamedReason::ExistingRootPreserved});
        continue;
      case managedDestinationKind::Directory:
        err = Error::New("managed destination " + Quote(e.Path) + " is a directory");
        break;
      case managedDestinationKind::Other:
        err = Error::New("managed destination " + Quote(e.Path) + " is not a regular file or symlink");
        break;
      default:
        err = Error::New("managed destination " + Quote(e.Path) + " has an invalid snapshot kind");
    }
    if (err) break;
  }
  err = closeRoot(*root, projectDir, "protected root reporting", err);
  if (err) return err;
  return rows;
}

// Checks the applied changes against the planned rows. Unchanged and skipped rows come first in
// planned order, then confirmed changes in the order they were made. With A to copy, B unchanged
// and C to remove, and only A written, the result is B, A; C is left out because it didn't happen.
Result<std::vector<managedResult>> managedConfirmedResults(const std::vector<managedResult>& planned,
                                                           const std::vector<managedApplyResult>& applied) {
  std::map<std::string, const managedResult*> byPath;
  std::vector<managedResult> out;
  for (const managedResult& r : planned) {
    // The map points into the caller's vector, which outlives it and isn't modified here.
    if (!byPath.emplace(r.Path, &r).second) {
      return Error::New("managed reporting contains duplicate destination " + Quote(r.Path));
    }
    if (r.Category == SC::NoChange || r.Category == SC::Skipped) out.push_back(r);
  }
  std::set<std::string> seen;
  for (const managedApplyResult& a : applied) {
    if (!seen.insert(a.Path).second) {
      return Error::New("managed confirmed results contain duplicate destination " + Quote(a.Path));
    }
    auto it = byPath.find(a.Path);
    if (it == byPath.end()) return Error::New("managed confirmed destination " + Quote(a.Path) + " was not planned");
    const SC category = it->second->Category;
    if (a.Operation == managedOperation::Write) {
      // Either category will do, because the destination may have appeared or vanished since
      // planning; the row keeps the category it was planned with.
      if (category != SC::WouldCopy && category != SC::WouldOverwrite) {
        return Error::New("managed confirmed write for " + Quote(a.Path) + " does not match its planned result");
      }
    } else if (a.Operation == managedOperation::Remove) {
      if (category != SC::WouldRemove) {
        return Error::New("managed confirmed removal for " + Quote(a.Path) + " does not match its planned result");
      }
    } else {
      return Error::New("managed confirmed destination " + Quote(a.Path) + " has an invalid operation");
    }
    out.push_back(*it->second);
  }
  return out;
}

// The row is set in both cases: cleared when no ownership error is found, so a caller doesn't keep
// stale values.
bool managedConflictResult(const Error& err, managedResult& row) {
  const managedOwnershipError* owned = err.As<managedOwnershipError>();
  if (!owned) {
    row = managedResult{};
    return false;
  }
  row = {owned->Path, SC::Conflict, stage::NamedReason::NotOwned};
  return true;
}

Result<std::shared_ptr<managedExecution>> prepareManagedExecution(const config::Config* cfg,
                                                                  const std::string& projectDir,
                                                                  const managedRenderFunc& render) {
  Result<std::vector<managedSelection>> selections = selectManagedFiles(cfg);
  if (!selections.ok()) return selections.error();
  // Rendering gets its own copy, so preflight below works from the selections as they were chosen,
  // whatever the callback does with its argument.
  std::vector<managedSelection> copy = *selections;
  Result<managedRenderedFiles> rendered = render(copy);
  if (!rendered.ok()) return Error::Wrap("rendering managed files: ", rendered.error());
  // Needs only the rendered text, so a name clash is reported before preflight is run.
  if (Error err = validateManagedRecipeNames(*rendered)) return err;
  Result<managedPlan> plan = preflightManagedFiles(projectDir, *selections, *rendered);
  if (!plan.ok()) return plan.error();
  Result<std::vector<managedResult>> rows = managedPlannedResults(projectDir, plan->Files);
  if (!rows.ok()) return rows.error();
  Result<std::vector<managedResult>> withRoots = appendPreservedManagedRoots(projectDir, std::move(*rows));
  if (!withRoots.ok()) return withRoots.error();
  auto execution = std::make_shared<managedExecution>();
  execution->plan = std::move(*plan);
  execution->planned = std::move(*withRoots);
  return execution;
}

stage::RowsResult<stage::SwatchResult> applyManagedExecution(const std::string& projectDir,
                                                             const managedExecution& execution) {
  managedApplyOutcome applied = applyManagedFiles(projectDir, execution.plan);
  // Runs even when the apply failed, so that changes made before the failure are still reported.
  // If confirmation fails too, the rows are dropped and both errors are returned.
  Result<std::vector<managedResult>> confirmed = managedConfirmedResults(execution.planned, applied.value);
  if (!confirmed.ok()) return {{}, Join({applied.err, confirmed.error()})};
  return {std::move(*confirmed), applied.err};
}

stage::RowsResult<stage::SwatchResult> processManagedExecution(const std::string& projectDir, stage::ApplyMode mode,
                                                               const managedExecution& execution) {
  if (!stage::ShouldWrite(mode)) return {execution.planned, Error()};
  stage::RowsResult<stage::SwatchResult> applied = applyManagedExecution(projectDir, execution);
  if (applied.err) {
    stage::SwatchResult row;
    // The conflict row is added to the confirmed ones and the error stays set, so the caller sees
    // both the conflicting path and the failure.
    if (managedConflictResult(applied.err, row)) applied.value.push_back(row);
  }
  return applied;
}

}  // namespace vestak::managed
