/*
 * Opens one regular file below a root for reading, examining it both before and after the open.
 * The path is turned to forward slashes, its parents go through checkParents, and the status found
 * by name is compared with that of the opened handle.
 */
#include "internal/files/inspection_open.hpp"

#include "internal/files/rooted_files.hpp"

namespace vestak::files {

Result<platform::File> openManagedInspectionFile(const platform::RootFS& root, std::string_view path) {
  std::string p(path);
  for (char& c : p) {
    if (c == '\\') c = '/';
  }
  size_t slash = p.rfind('/');
  std::string last = slash == std::string::npos ? p : p.substr(slash + 1);
  auto unsafe = [] { return Error::New("unsafe managed inspection target"); };
  if (last.empty() || last == "." || last == "..") return unsafe();
  // A missing parent passes this check; the Lstat below then reports it.
  if (Error err = checkParents(root, p, "managed inspection parent")) return unsafe();
  auto before = root.Lstat(p);
  if (!before.ok()) return before.error();
  if (!before->IsRegular()) return unsafe();
  // Opening resolves beneath the root and through no link at all.
  auto f = root.OpenRead(p);
  if (!f.ok()) return f.error();
  auto after = f->Stat();
  if (!after.ok()) return after.error();
  // Catches a file swapped between the Lstat and the open.
  if (!after->IsRegular() || !platform::SameFile(*before, *after)) return unsafe();
  return std::move(*f);
}

}  // namespace vestak::files
