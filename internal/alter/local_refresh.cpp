#include "internal/alter/local_refresh.hpp"

#include <memory>
#include <set>

#include "internal/dependabot/dependabot_publish.hpp"
#include "internal/files/atomic_write.hpp"
#include "internal/files/rooted_files.hpp"
#include "internal/managed/render.hpp"
#include "internal/managed/selection.hpp"
#include "internal/platform/paths.hpp"
#include "internal/platform/quote.hpp"
#include "internal/platform/rootfs.hpp"
#include "internal/platform/text.hpp"
#include "internal/projecttree/config_repair.hpp"
#include "internal/stage/marker.hpp"

namespace vestak::alter {

namespace {

constexpr std::string_view kParentLabel = "local-only destination parent";

bool supportedLocalPath(const std::string& path) {
  return path == dependabot::kDependabotPath || path == "just/vestak.just" || path == "nix/hooks/go.nix";
}

Error unsupported(const std::string& path) {
  return Error::New("path " + platform::Quote(path) + " is not supported by local-only alteration");
}

Error notEnabled(const std::string& path) {
  return Error::New("local-only destination " + platform::Quote(path) + " is not enabled in the config");
}

Error changedAfterPreflight(const std::string& path) {
  return Error::New("local-only destination " + platform::Quote(path) + " changed after preflight");
}

/// One prepared file: its parent handle, what was inspected there, the
/// new bytes and, for the Dependabot file, the plan to re-check.
struct localFile {
  std::string name;
  platform::RootFS parent;
  platform::FileInfo parentInfo;
  dependabot::dependabotDestinationSnapshot before;
  std::string content;
  std::shared_ptr<dependabot::dependabotPlan> dependabot;

  Result<dependabot::dependabotDestinationSnapshot> inspect() const {
    Result<dependabot::dependabotDestinationSnapshot> snap =
        dependabot::inspectDependabotEntry(parent, platform::BaseName(name), true);
    if (!snap.ok()) return Error::Make<localInspectionError>(name, snap.error());
    return snap;
  }

  Error recheck(const platform::RootFS& root) const {
    if (Error err = files::checkParents(root, name, kParentLabel)) return err;
    Result<platform::FileInfo> dir = root.Lstat(files::parentDir(name));
    if (!dir.ok() || !dir->IsDir() || !platform::SameFile(*dir, parentInfo)) {
      return Error::New("local-only parent for " + platform::Quote(name) + " changed after preflight");
    }
    Result<dependabot::dependabotDestinationSnapshot> now = inspect();
    if (!now.ok()) return now.error();
    if (now->Kind != dependabot::dependabotDestinationKind::regular ||
        !dependabot::sameDependabotEntry(*now, before, true)) {
      return changedAfterPreflight(name);
    }
    if (dependabot) return dependabot::recheckDependabotSnapshot(root, nullptr, dependabot->Snapshot);
    return Error();
  }
};

Error prepareLocalFile(const platform::RootFS& root, const config::Config& cfg, const std::string& projectDir,
                       const std::string& path, const localManagedRenderFunc& render, localFile& file) {
  file.name = path;
  const bool isDependabot = path == dependabot::kDependabotPath;
  if (isDependabot) {
    dependabot::dependabotSelection selection = dependabot::dependabotSelectionFromConfig(&cfg);
    if (!selection.Configured || selection.Alteration == swatch::AlterationMode::Never) return notEnabled(path);
  }
  if (Error err = files::checkParents(root, path, kParentLabel)) return err;
  Result<platform::RootFS> parent = root.OpenRoot(files::parentDir(path));
  if (!parent.ok()) return parent.error();
  file.parent = std::move(*parent);
  Result<platform::FileInfo> parentInfo = file.parent.LstatRoot();
  if (!parentInfo.ok()) return parentInfo.error();
  file.parentInfo = *parentInfo;

  Result<dependabot::dependabotDestinationSnapshot> before = file.inspect();
  if (!before.ok()) return before.error();
  file.before = std::move(*before);
  if (file.before.Kind != dependabot::dependabotDestinationKind::regular || !file.before.Content ||
      !stage::hasManagedMarker(*file.before.Content, path)) {
    return Error::New("local-only destination " + platform::Quote(path) +
                      " must be an existing regular file owned by Vestak");
  }

  if (isDependabot) {
    Result<std::shared_ptr<dependabot::dependabotPlan>> plan = dependabot::prepareDependabotExecution(&cfg, projectDir);
    if (!plan.ok()) return plan.error();
    if ((*plan)->Outcome != dependabot::dependabotOutcome::unchanged &&
        (*plan)->Outcome != dependabot::dependabotOutcome::replace) {
      return notEnabled(path);
    }
    file.dependabot = *plan;
    file.content = (*plan)->Output;
    return Error();
  }
  Result<std::optional<std::string>> rendered = render(cfg, path);
  if (!rendered.ok()) return rendered.error();
  if (!*rendered) return notEnabled(path);
  file.content = std::move(**rendered);
  return Error();
}

}  // namespace

std::string localInspectionError::Message() const {
  std::string cause = err_.Message();
  if (const auto* conflict = err_.As<dependabot::dependabotConflictError>()) {
    cause = conflict->Reason();
    cause = platform::ReplaceAll(cause, "Dependabot", "managed");
  }
  return "inspecting local-only destination " + platform::Quote(name_) + ": " + cause;
}

Result<std::optional<std::string>> renderLocalManagedFragment(const config::Config& cfg, const std::string& path) {
  Result<std::vector<managed::managedSelection>> selections = managed::selectManagedFiles(&cfg);
  if (!selections.ok()) return selections.error();
  for (const managed::managedSelection& selection : *selections) {
    if (selection.Entry.Path != path) continue;
    if (!selection.Enabled) break;
    Result<managed::managedRenderedFiles> rendered = managed::renderManagedFiles(&cfg, {selection});
    if (!rendered.ok()) return rendered.error();
    auto it = rendered->find(path);
    if (it == rendered->end()) break;
    return std::optional<std::string>(it->second);
  }
  return std::optional<std::string>();
}

LocalRefreshResult ApplyLocal(const config::Config* cfg, const std::string& projectDir,
                              const std::vector<std::string>& paths) {
  return applyLocalWithRenderer(cfg, projectDir, paths, renderLocalManagedFragment, {});
}

LocalRefreshResult applyLocalWithRenderer(const config::Config* cfg, const std::string& projectDir,
                                          const std::vector<std::string>& paths,
                                          const localManagedRenderFunc& render,
                                          const files::publishHooks& writeHooks) {
  if (!cfg || paths.empty()) {
    return {{}, Error::New("local-only alteration requires a config and at least one path")};
  }
  if (Error err = projecttree::validateConfig(*cfg)) return {{}, err};
  std::set<std::string> seen;
  for (const std::string& path : paths) {
    if (!supportedLocalPath(path)) return {{}, unsupported(path)};
    if (!seen.insert(path).second) {
      return {{}, Error::New("duplicate local-only path " + platform::Quote(path))};
    }
  }
  Result<platform::FileInfo> dirInfo = platform::LstatPath(projectDir);
  if (!dirInfo.ok()) return {{}, dirInfo.error()};
  if (!dirInfo->IsDir()) return {{}, Error::New("local-only project root must be a directory, not a symlink")};
  Result<platform::RootFS> opened = platform::RootFS::Open(projectDir);
  if (!opened.ok()) return {{}, opened.error()};
  platform::RootFS root = std::move(*opened);

  std::vector<localFile> prepared(paths.size());
  auto finish = [&](LocalRefreshResult out) -> LocalRefreshResult {
    std::vector<Error> errs{std::move(out.err)};
    for (localFile& file : prepared) {
      if (file.parent.IsOpen()) errs.push_back(file.parent.Close());
    }
    errs.push_back(root.Close());
    out.err = Join(std::move(errs));
    return out;
  };

  // Phase one: everything inspected and rendered, nothing written.
  for (size_t i = 0; i < paths.size(); ++i) {
    if (Error err = prepareLocalFile(root, *cfg, projectDir, paths[i], render, prepared[i])) {
      return finish({{}, err});
    }
  }
  // Phase two: each changed file re-checked, then replaced.
  LocalRefreshResult out;
  for (const localFile& file : prepared) {
    if (file.before.Content && *file.before.Content == file.content) continue;
    if (Error err = file.recheck(root)) {
      out.err = err;
      return finish(std::move(out));
    }
    files::publishHooks hooks = writeHooks;
    hooks.beforeRename = [&](std::string_view at) -> Error {
      if (Error err = files::runPublishHook(writeHooks.beforeRename, at)) return err;
      return file.recheck(root);
    };
    files::publication written =
        files::publishFile(file.parent, platform::BaseName(file.name), file.content, /*createOnly=*/false, hooks);
    if (written.changed) out.value.push_back(file.name);
    if (written.err) {
      out.err = written.err;
      return finish(std::move(out));
    }
  }
  return finish(std::move(out));
}

}  // namespace vestak::alter
