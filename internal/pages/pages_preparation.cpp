/*
 * Reads the Pages source below a project root and decides whether a starter site may be put there.
 * Both pagesReadFile and pagesStarterEmpty check the parents of the path first, then the entry
 * itself, and read only after that; a lone card directory is handed on to onlySocialCards.
 */
#include "internal/pages/pages_preparation.hpp"

#include <string>

#include "internal/files/rooted_files.hpp"
#include "internal/platform/quote.hpp"

namespace vestak::pages {

using platform::Quote;

std::string pagesJoin(std::string_view dir, std::string_view name) {
  std::string joined(dir);
  joined += "/";
  joined += name;
  return files::cleanPath(joined);
}

Result<std::string> pagesReadFile(const platform::RootFS& root, std::string_view path) {
  if (Error err = files::checkParents(root, path, "pages input parent")) return err;
  Result<platform::FileInfo> info = root.Lstat(path);
  if (!info.ok()) return Error::Wrap("reading " + Quote(path) + ": ", info.error());
  // Lstat describes a link and not its target, so a link fails here, as does a FIFO before a read
  // could block on it.
  if (!info->IsRegular() || info->size > kPagesInputLimit) {
    return Error::New("pages input " + Quote(path) + " must be a regular file no larger than 1 MiB");
  }
  // The limit is passed again because the file may grow after the Lstat.
  return root.ReadFileLimited(path, kPagesInputLimit);
}

Result<bool> onlySocialCards(const platform::RootFS& root, std::string_view dir) {
  Result<std::vector<platform::DirEntry>> entries = root.ReadDir(dir);
  if (!entries.ok()) return entries.error();
  for (const platform::DirEntry& entry : *entries) {
    if (entry.type != platform::FileType::Regular) return false;
    if (!entry.name.ends_with("-dark.svg") && !entry.name.ends_with("-light.svg")) return false;
  }
  // An empty directory also gets here and counts as cards only.
  return true;
}

Result<bool> pagesStarterEmpty(const platform::RootFS& root, std::string_view path) {
  // Naming index.html makes the source itself one of the checked parents: for docs/site, both docs
  // and docs/site.
  if (Error err = files::checkParents(root, pagesJoin(path, "index.html"), "pages source parent")) return err;
  Result<platform::FileInfo> info = root.Lstat(path);
  if (!info.ok()) {
    if (platform::IsNotExist(info.error())) return true;
    return info.error();
  }
  if (!info->IsDir()) return Error::New("pages source " + Quote(path) + " is not a directory");
  Result<std::vector<platform::DirEntry>> entries = root.ReadDir(path);
  if (!entries.ok()) return entries.error();
  if (entries->empty()) return true;
  // Cards written before Pages was switched on leave the site to start.
  if (entries->size() == 1 && (*entries)[0].name == kSocialCardDirectory &&
      (*entries)[0].type == platform::FileType::Dir) {
    return onlySocialCards(root, pagesJoin(path, kSocialCardDirectory));
  }
  return false;
}

}  // namespace vestak::pages
