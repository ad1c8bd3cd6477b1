/*
 * Deletes the workflow files named by config::RetiredWorkflowPaths() and reports a row for each
 * one dealt with. ProcessRetiredWorkflows makes two passes over the opened project root: the first
 * inspects the paths and collects those present, the second offers each to the backups, deletes it
 * when the mode writes, and adds its row. An error in the second pass leaves the earlier rows in
 * the result.
 */
#include "internal/projecttree/retired_workflows.hpp"

#include <optional>

#include "internal/config/defaults.hpp"
#include "internal/files/rooted_files.hpp"
#include "internal/files/rooted_steps.hpp"
#include "internal/platform/quote.hpp"
#include "internal/platform/rootfs.hpp"

namespace vestak::projecttree {

namespace {

// The path's status without following a link, or none when it is missing.
Result<std::optional<platform::FileInfo>> lstatRetiredWorkflow(const platform::RootFS& root, const std::string& path) {
  // Checked apart from the file itself, since a linked `.github` would make the path name
  // something outside the project.
  if (Error err = files::checkParents(root, path, "retired workflow parent")) return err;
  Result<platform::FileInfo> info = root.Lstat(path);
  if (info.ok()) return std::optional<platform::FileInfo>(*info);
  if (platform::IsNotExist(info.error())) return std::optional<platform::FileInfo>();
  return Error::Wrap("checking retired workflow " + platform::Quote(path) + ": ", info.error());
}

}  // namespace

stage::RowsResult<stage::SwatchResult> ProcessRetiredWorkflows(const std::string& projectDir, stage::ApplyMode mode,
                                                               userBackups* backups) {
  stage::RowsResult<stage::SwatchResult> out;
  Result<platform::RootFS> root = platform::RootFS::Open(projectDir);
  if (!root.ok()) {
    out.err = Error::Wrap("opening project root " + platform::Quote(projectDir) + ": ", root.error());
    return out;
  }
  // A lambda, so that every early return still reaches the one Close below.
  auto body = [&]() -> Error {
    // Every path is inspected before anything is removed, so that a
    // directory at either one stops the stage with nothing removed.
    std::vector<std::string> found;
    for (const std::string& path : config::RetiredWorkflowPaths()) {
      Result<std::optional<platform::FileInfo>> info = lstatRetiredWorkflow(*root, path);
      if (!info.ok()) return info.error();
      if (!*info) continue;
      if ((*info)->IsDir()) return Error::New("retired workflow path " + platform::Quote(path) + " is a directory");
      if (!(*info)->IsRegular() && !(*info)->IsSymlink()) {
        return Error::New("retired workflow path " + platform::Quote(path) + " is not a regular file or symlink");
      }
      found.push_back(path);
    }
    // Called once with the whole list, ahead of the first keepBeforeReplace.
    if (backups) backups->consider(found);
    for (const std::string& path : found) {
      // A workflow of the user's own at a retired path is kept first.
      if (backups) {
        // Runs in a preview too, told by the flag not to write.
        if (Error err = backups->keepBeforeReplace(*root, path, stage::ShouldWrite(mode))) return err;
      }
      if (stage::ShouldWrite(mode)) {
        // The order is keep, delete, settle; a failed delete calls dropLinked instead and adds no
        // row.
        if (Error err = files::deleteFile(*root, path)) {
          if (backups) backups->dropLinked(*root, path);
          return Error::Wrap("removing retired workflow " + platform::Quote(path) + ": ", err);
        }
        if (backups) backups->settle(path);
      }
      out.value.push_back(stage::SwatchResult{path, stage::SwatchCategory::WouldRemove, {}});
    }
    return Error();
  };
  // The stage's own error wins over a failure to close.
  Error err = body();
  Error closed = root->Close();
  out.err =
      err ? err
          : (closed ? Error::Wrap("closing project root " + platform::Quote(projectDir) + ": ", closed) : Error());
  return out;
}

}  // namespace vestak::projecttree
