/*
 * Turns selections, rendered bytes and destination snapshots into one operation per destination,
 * working only from the values it is handed. planManagedFiles drives it: orderManagedSelections
 * checks and sorts the list, rendered files and snapshots are matched to it by path,
 * planManagedFile decides each destination, and validateManagedPlan goes over the finished list.
 * The first error ends the planning, so a caller gets a whole plan or none.
 */
#include "internal/managed/plan.hpp"

#include <algorithm>
#include <set>

#include "internal/platform/quote.hpp"
#include "internal/stage/marker.hpp"

namespace vestak::managed {

namespace {

using platform::Quote;
using P = managedPolicy;
using Op = managedOperation;
using Kind = managedDestinationKind;

Error destinationError(const std::string& path, std::string_view what) {
  return Error::New("managed destination " + Quote(path) + " " + std::string(what));
}

}  // namespace

std::string managedOwnershipError::Message() const {
  return "managed destination " + Quote(Path) + " is not owned by Vestak";
}

std::string managedUnsafeParentError::Message() const {
  return "managed destination " + Quote(Path) + " has an unsafe parent";
}

// A value outside the enum, such as a cast 9, matches no case and falls through to "invalid".
std::string_view operationName(managedOperation op) {
  switch (op) {
    case Op::None: return "none";
    case Op::Write: return "write";
    case Op::Remove: return "remove";
    case Op::Preserve: return "preserve";
  }
  return "invalid";
}

// A fragment's rank depends on Enabled: switched on it sorts among the core files at 2, switched
// off it moves to 3, so removals come after the writes.
int managedSelectionRank(const managedSelection& s) {
  switch (s.Entry.Policy) {
    case P::Loader: return 0;
    case P::RootBootstrap:
    case P::MCPSharedStarter: return 1;
    case P::Core: return 2;
    case P::CapabilityFragment: return s.Enabled ? 2 : 3;
    default: return 4;
  }
}

Result<std::vector<managedSelection>> orderManagedSelections(const std::vector<managedSelection>& selections) {
  std::set<std::string> seen;
  std::vector<managedRegistryEntry> entries;
  for (const managedSelection& s : selections) {
    if (!seen.insert(s.Entry.Path).second) {
      return Error::New("managed plan contains duplicate destination " + Quote(s.Entry.Path));
    }
    // Only a capability fragment may be switched off. Later steps rely on this when they read a
    // disabled selection as something to remove.
    if (!s.Enabled && s.Entry.Policy != P::CapabilityFragment) {
      return destinationError(s.Entry.Path, "has an invalid disabled policy");
    }
    entries.push_back(s.Entry);
  }
  if (Error err = validateManagedRegistry(entries)) return err;
  std::vector<managedSelection> out = selections;
  // Paths are unique by now, so rank and then path leave no ties and an unstable sort still gives
  // one fixed order. For example "just/loader.just" at rank 0 comes before ".mcp.json" at rank 1,
  // although '.' sorts before 'j'.
  std::sort(out.begin(), out.end(), [](const managedSelection& a, const managedSelection& b) {
    int ra = managedSelectionRank(a), rb = managedSelectionRank(b);
    return ra != rb ? ra < rb : a.Entry.Path < b.Entry.Path;
  });
  return out;
}

// Refusals that hold for every policy come first, then the protected files, then the choice by
// kind. The result starts as None with empty content, and only a write fills the content in.
Result<managedPlanFile> planManagedFile(const managedRenderedFiles* rendered, const managedDestinationSnapshot& snapshot,
                                        const managedSelection& selection) {
  managedPlanFile file{selection, Op::None, ""};
  const std::string& path = selection.Entry.Path;
  if (snapshot.UnsafeParent) return Error::Make<managedUnsafeParentError>(path);
  // Checked before the protected branch, which reads every kind but Missing as an existing file: a
  // cast 5 would otherwise end as Preserve there.
  if (static_cast<uint8_t>(snapshot.Kind) > 4) return destinationError(path, "has an invalid snapshot kind");
  if (snapshot.Kind == Kind::Directory) return destinationError(path, "is a directory");
  if (snapshot.Kind == Kind::Other) return destinationError(path, "is not a regular file or symlink");
  // Looks the content up only when a write is due, which is why a disabled selection gets by with
  // a null map. A null map and an absent path give the same error, and the bytes are copied, so
  // the plan does not point into the map.
  auto write = [&]() -> Result<managedPlanFile> {
    const std::string* content = nullptr;
    if (rendered) {
      auto it = rendered->find(path);
      if (it != rendered->end()) content = &it->second;
    }
    if (!content) return Error::New("rendered managed file " + Quote(path) + " is missing");
    file.Operation = Op::Write;
    file.Content = *content;
    return file;
  };
  // A protected file is created once and then left alone: whatever regular file or link stands
  // there is kept, with no look at its marker or content.
  if (isProtected(selection.Entry.Policy)) {
    if (snapshot.Kind == Kind::Missing) return write();
    file.Operation = Op::Preserve;
    return file;
  }
  switch (snapshot.Kind) {
    case Kind::Missing:
      if (!selection.Enabled) return file;
      return write();
    case Kind::Regular: {
      // The marker is checked before Enabled, so an unmarked file is neither overwritten nor
      // removed; both cases end in the ownership error.
      if (!stage::hasManagedMarker(snapshot.Content, path)) return Error::Make<managedOwnershipError>(path);
      if (!selection.Enabled) {
        file.Operation = Op::Remove;
        return file;
      }
      Result<managedPlanFile> planned = write();
      // Equal bytes turn the write into None, and the content is cleared because only a write
      // carries any. A failed lookup skips this and is returned as it is.
      if (planned.ok() && planned->Content == snapshot.Content) {
        planned->Operation = Op::None;
        planned->Content.clear();
      }
      return planned;
    }
    // A link has no content in its snapshot, so there is no marker to check: it is replaced or
    // removed without the ownership test.
    case Kind::Symlink:
      if (!selection.Enabled) {
        file.Operation = Op::Remove;
        return file;
      }
      return write();
    default:
      return destinationError(path, "has an invalid snapshot kind");
  }
}

Result<managedPlan> planManagedFiles(const std::vector<managedSelection>& selections,
                                     const managedRenderedFiles& rendered,
                                     const std::vector<managedDestinationSnapshot>& snapshots) {
  Result<std::vector<managedSelection>> ordered = orderManagedSelections(selections);
  if (!ordered.ok()) return ordered.error();
  // Holds disabled paths too, because a snapshot is needed for them to decide on a removal.
  std::set<std::string> active;
  for (const managedSelection& s : *ordered) {
    const std::string& path = s.Entry.Path;
    active.insert(path);
    if (!s.Enabled) continue;
    auto it = rendered.find(path);
    if (it == rendered.end()) return Error::New("rendered managed file " + Quote(path) + " is missing");
    // Without this a file could be written that the next run would refuse as not owned, since the
    // marker is what planManagedFile looks for.
    if (marked(s.Entry.Policy) && !stage::hasManagedMarker(it->second, path)) {
      return Error::New("rendered managed file " + Quote(path) + " must start with " +
                        Quote(stage::managedMarker(path)));
    }
  }
  // The pointers refer into the caller's snapshots, which outlive this map.
  std::map<std::string, const managedDestinationSnapshot*> byPath;
  for (const managedDestinationSnapshot& snap : snapshots) {
    if (Error err = validateManagedPath(snap.Path)) return Error::Wrap("managed snapshot: ", err);
    if (!active.count(snap.Path)) {
      return Error::New("managed snapshot destination " + Quote(snap.Path) + " is not active");
    }
    if (!byPath.emplace(snap.Path, &snap).second) {
      return Error::New("managed snapshots contain duplicate destination " + Quote(snap.Path));
    }
  }
  managedPlan plan;
  // Walks the sorted list and not the map, so the plan keeps the managed order whatever order the
  // snapshots came in.
  for (const managedSelection& s : *ordered) {
    auto it = byPath.find(s.Entry.Path);
    if (it == byPath.end()) return Error::New("managed snapshot for " + Quote(s.Entry.Path) + " is missing");
    Result<managedPlanFile> file = planManagedFile(&rendered, *it->second, s);
    if (!file.ok()) return file.error();
    plan.Files.push_back(std::move(*file));
  }
  if (Error err = validateManagedPlan(plan.Files)) return err;
  return plan;
}

// Judges each entry by its own policy, Enabled flag and operation, without the snapshots, so it
// also works on a list that planManagedFiles did not build. An empty list passes.
Error validateManagedPlan(const std::vector<managedPlanFile>& files) {
  std::set<std::string> seen;
  for (const managedPlanFile& f : files) {
    const managedRegistryEntry& e = f.Selection.Entry;
    if (Error err = validateManagedPath(e.Path)) return Error::Wrap("managed plan: ", err);
    if (!seen.insert(e.Path).second) return Error::New("managed plan contains duplicate destination " + Quote(e.Path));
    switch (f.Operation) {
      case Op::None:
        break;
      case Op::Write:
        if (!f.Selection.Enabled) return Error::New("managed plan writes disabled destination " + Quote(e.Path));
        if (marked(e.Policy) && !stage::hasManagedMarker(f.Content, e.Path)) {
          return Error::New("managed plan content for " + Quote(e.Path) + " has an invalid ownership marker");
        }
        break;
      case Op::Remove:
        // A removal needs both a disabled selection and the fragment policy; a disabled core file
        // is refused here as well.
        if (f.Selection.Enabled || e.Policy != P::CapabilityFragment) {
          return Error::New("managed plan removes active destination " + Quote(e.Path));
        }
        break;
      case Op::Preserve:
        if (!isProtected(e.Policy)) return Error::New("managed plan preserves unprotected destination " + Quote(e.Path));
        break;
      default:
        return Error::New("managed plan destination " + Quote(e.Path) + " has an invalid operation");
    }
  }
  return Error();
}

}  // namespace vestak::managed
