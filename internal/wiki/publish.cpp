// The one way the wiki import writes a file: a temporary sibling written,
// flushed and then renamed (or, create-only, hard-linked) into place.
#include "internal/files/rooted_files.hpp"
#include "internal/platform/random.hpp"
#include "internal/wiki/import.hpp"

namespace vestak::wiki {

publishResult publishWikiFile(const platform::RootFS& root, std::string_view path, std::string_view content,
                              mode_t mode, bool createOnly, const std::function<Error()>& recheck,
                              const files::managedApplyHooks& hooks) {
  publishResult res;
  if ((res.err = files::checkParents(root, path, "wiki publication parent"))) return res;
  std::string dir = files::parentDir(path);
  std::string name(path.substr(path.rfind('/') == std::string_view::npos ? 0 : path.rfind('/') + 1));
  auto dh = dir == "." ? root.OpenRoot(".") : root.OpenRoot(dir);
  if (!dh.ok()) {
    res.err = dh.error();
    return res;
  }
  auto random = platform::RandomBase32(26);
  if (!random.ok()) {
    res.err = random.error();
    return res;
  }
  const std::string tmp = std::string(kTempPrefix) + *random;
  auto created = dh->CreateExclusive(tmp, 0600);
  if (!created.ok()) {
    res.err = created.error();
    return res;
  }
  platform::File file = std::move(*created);
  bool tmpExists = true;
  Error removeFailure;  // the failure already returned for the temporary name

  auto steps = [&]() -> Error {
    std::string p(path);
    if (Error e = files::runManagedHook(hooks.beforeTempWrite, p)) return e;
    if (Error e = file.Write(content)) return e;
    if (Error e = file.Chmod(mode)) return e;
    if (Error e = files::runManagedHook(hooks.beforeTempSync, p)) return e;
    if (Error e = file.Sync()) return e;
    if (Error e = files::runManagedHook(hooks.beforeTempClose, p)) return e;
    if (Error e = file.Close()) return e;
    if (Error e = files::runManagedHook(hooks.beforeRename, p)) return e;
    if (recheck) {
      if (Error e = recheck()) return e;
    }
    auto inner = dh->LstatRoot();
    auto outer = dir == "." ? root.LstatRoot() : root.Lstat(dir);
    if (!inner.ok() || !outer.ok() || !outer->IsDir() || !platform::SameFile(*inner, *outer)) {
      return Error::New("wiki publication parent changed");
    }
    auto dest = dh->Lstat(name);
    if (dest.ok() && !dest->IsRegular()) return Error::New("unsafe wiki publication destination");
    if (!dest.ok() && !platform::IsNotExist(dest.error())) return dest.error();
    if (createOnly) {
      if (Error e = dh->Link(tmp, name)) return e;
      res.published = true;
      Error rm = dh->RemoveFile(tmp);
      if (!rm || platform::IsNotExist(rm)) {
        tmpExists = false;
      } else {
        removeFailure = rm;
        return rm;
      }
    } else {
      if (Error e = dh->Rename(tmp, name)) return e;
      res.published = true;
      tmpExists = false;
    }
    return files::syncManagedDirectory(*dh, name, hooks);
  };
  Error err = steps();
  std::vector<Error> all = {err};
  if (file.IsOpen()) all.push_back(file.Close());
  if (tmpExists && !removeFailure) {
    Error rm = dh->RemoveFile(tmp);
    if (rm && !platform::IsNotExist(rm)) all.push_back(rm);
  }
  res.err = Join(std::move(all));
  return res;
}

}  // namespace vestak::wiki
