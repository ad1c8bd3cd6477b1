/*
 * Decides where cards go and writes them there. openOutputTarget yields a target either below the
 * project's root handle or in an outside directory with a handle of its own, together with a
 * function that closes that handle. writeSVGPair then passes each file to writeTargetFile, which
 * compares it with what exists, prepares the parents and publishes it. Paths below a handle are
 * relative to it, while separate display paths serve messages and results.
 */
#include "internal/social/output_target.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "internal/files/atomic_write.hpp"
#include "internal/files/rooted_files.hpp"
#include "internal/files/rooted_steps.hpp"
#include "internal/platform/quote.hpp"
#include "internal/platform/text.hpp"
#include "internal/social/root_files.hpp"
#include "internal/social/text_util.hpp"

namespace vestak::social {

using platform::Quote;

namespace {

constexpr mode_t kDirMode = 0755;
constexpr mode_t kCardMode = 0644;
constexpr files::publishWords kRootFileWords{"temporary file", "file", "parent", /*namesPath=*/false};

// Creates `dir` and its missing ancestors (an outside output directory,
// named by the user, so not below any handle).
Error makeDirs(const std::filesystem::path& dir) {
  if (dir.empty()) return Error();
  struct stat st {};
  // lstat does not follow a final symlink, so a link to a directory is refused with ENOTDIR. The
  // climb stops at the nearest existing ancestor; links above that one are followed as usual.
  if (::lstat(dir.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return Error();
    return Error::Make<platform::PathError>("mkdir", dir.string(), ENOTDIR);
  }
  if (errno != ENOENT) return Error::Make<platform::PathError>("lstat", dir.string(), errno);
  if (dir.has_parent_path() && dir.parent_path() != dir) {
    if (Error err = makeDirs(dir.parent_path())) return err;
  }
  // EEXIST is accepted because another process may create the directory between the lstat above
  // and this call.
  if (::mkdir(dir.c_str(), kDirMode) != 0 && errno != EEXIST) {
    return Error::Make<platform::PathError>("mkdir", dir.string(), errno);
  }
  return Error();
}

// The target only borrows `project`, which must outlive it. The close function is left empty, as
// there is no handle of its own to close.
openedTarget insideTarget(const platform::RootFS& project, const std::string& rel) {
  outputTarget t;
  t.root = &project;
  t.relPrefix = t.displayPrefix = t.staticRelDir = rel;
  return openedTarget{std::move(t), {}};
}

}  // namespace

std::string outputTarget::rootRelPath(std::string_view name) const {
  // An empty prefix means the handle's own directory. Outside targets rely on this, since they
  // leave relPrefix unset.
  if (relPrefix.empty() || relPrefix == ".") return std::string(name);
  return joinSlash(relPrefix, name);
}

std::string outputTarget::displayPath(std::string_view name) const {
  if (external) return (std::filesystem::path(displayPrefix) / std::string(name)).string();
  if (displayPrefix.empty() || displayPrefix == ".") return std::string(name);
  return joinSlash(displayPrefix, name);
}

// A blank output directory means "social" below the pages directory, and a relative one that
// cleans properly stays inside the project. Anything else is treated as an outside directory,
// which is created when missing and must not itself be a symlink.
Result<openedTarget> openOutputTarget(const platform::RootFS& project, std::string_view pagesDir,
                                      std::string_view outputDir, bool dryRun) {
  std::string def = joinSlash(pagesDir, "social");
  std::string trimmed = std::string(platform::TrimUnicodeSpace(outputDir));
  if (trimmed.empty()) return insideTarget(project, def);
  std::filesystem::path asPath(trimmed);
  if (!asPath.is_absolute()) {
    auto rel = cleanRelativeDir(trimmed);
    // A refusal is no error here: the path goes on to be handled as an outside directory.
    if (rel.ok()) return insideTarget(project, *rel);
  }
  std::filesystem::path cleaned = asPath.lexically_normal();
  // Relative paths that get here count from the current directory: "../cards" seen from /work/app
  // becomes /work/cards.
  if (!cleaned.is_absolute()) cleaned = (std::filesystem::current_path() / cleaned).lexically_normal();
  std::string shown = cleaned.string();
  // Normalising keeps a trailing slash, and lstat on "link/" would follow the link, so the symlink
  // check below needs it gone. The root "/" is left as it is.
  if (shown.size() > 1 && shown.back() == '/') shown.pop_back();
  outputTarget t;
  t.displayPrefix = shown;
  t.staticRelDir = def;
  t.external = true;
  struct stat st {};
  if (::lstat(shown.c_str(), &st) != 0) {
    int e = errno;
    Error cause = Error::Make<platform::PathError>("lstat", shown, e);
    if (e != ENOENT) return Error::Wrap("inspecting output directory " + Quote(outputDir) + ": ", cause);
    // A dry run creates nothing, so the target has no root handle. writeTargetFile takes that to
    // mean that each file would be created.
    if (dryRun) return openedTarget{std::move(t), {}};
    if (Error err = makeDirs(shown)) return Error::Wrap("creating output directory " + Quote(outputDir) + ": ", err);
  } else if (S_ISLNK(st.st_mode)) {
    return Error::New("output directory " + Quote(outputDir) + " must not be a symlink");
  } else if (!S_ISDIR(st.st_mode)) {
    return Error::New("output directory " + Quote(outputDir) + " is not a directory");
  }
  auto handle = platform::RootFS::Open(shown);
  if (!handle.ok()) return Error::Wrap("opening output directory " + Quote(outputDir) + ": ", handle.error());
  t.own = std::make_shared<platform::RootFS>(std::move(*handle));
  t.root = t.own.get();
  std::shared_ptr<platform::RootFS> own = t.own;
  // The closure shares ownership, so the handle outlives the target if need be. Once the handle is
  // closed, a further call does nothing and reports success.
  return openedTarget{std::move(t), [own]() { return own->IsOpen() ? own->Close() : Error(); }};
}

// Writes dark before light. If the light file fails, the dark one stays written and recorded.
Error writeSVGPair(const outputTarget& target, std::string_view name, std::string_view dark, std::string_view light,
                   bool dryRun, GenerateResult& result) {
  for (auto [suffix, bytes] : {std::pair<std::string_view, std::string_view>{"-dark.svg", dark}, {"-light.svg", light}}) {
    std::string file = std::string(name) + std::string(suffix);
    auto status = writeTargetFile(target, file, bytes, dryRun);
    if (!status.ok()) return status.error();
    result.Assets.push_back(AssetResult{target.displayPath(file), *status, ""});
  }
  return Error();
}

// Only adds entries to the result; files of an earlier run are not touched.
void recordSkippedPair(const outputTarget& target, std::string_view name, std::string_view reason,
                       GenerateResult& result) {
  for (const char* suffix : {"-dark.svg", "-light.svg"}) {
    result.Assets.push_back(
        AssetResult{target.displayPath(std::string(name) + suffix), AssetStatus::Skipped, std::string(reason)});
  }
}

Result<AssetStatus> writeTargetFile(const outputTarget& target, std::string_view name, std::string_view bytes,
                                    bool dryRun) {
  if (!target.root) return AssetStatus::Created;
  std::string path = target.rootRelPath(name);
  auto existing = readRootRegularFile(*target.root, path, kCardFileCap);
  if (!existing.ok()) return Error::Wrap("inspecting " + Quote(target.displayPath(name)) + ": ", existing.error());
  AssetStatus status = AssetStatus::Created;
  if (existing->exists) {
    // Equal bytes end the work here, so an unchanged card is not rewritten.
    if (existing->bytes == bytes) return AssetStatus::Unchanged;
    status = AssetStatus::Updated;
  }
  // Placed after the comparison so that a dry run reports the same status as a real one, yet
  // before the first step that changes the disk.
  if (dryRun) return status;
  if (Error err = ensureRootParents(*target.root, path)) {
    return Error::Wrap("preparing output directory for " + Quote(target.displayPath(name)) + ": ", err);
  }
  if (Error err = writeRootFileAtomic(*target.root, path, bytes)) {
    return Error::Wrap("writing " + Quote(target.displayPath(name)) + ": ", err);
  }
  return status;
}

// Walks down from the top, so for "a/b/c.svg" it checks "a" and then "a/b", creating what is
// missing. Going in this order means that each parent was checked or made before its child.
Error ensureRootParents(const platform::RootFS& root, std::string_view path) {
  std::string parent = files::parentDir(path);
  if (parent == "." || parent.empty()) return Error();
  std::string prefix;
  for (std::string_view elem : platform::Split(parent, '/', platform::Empties::kDrop)) {
    prefix = prefix.empty() ? std::string(elem) : prefix + "/" + std::string(elem);
    auto info = root.Lstat(prefix);
    if (!info.ok()) {
      // Only a missing entry leads to creation; other failures, such as denied access, are
      // reported.
      if (!platform::IsNotExist(info.error())) return Error::Wrap("checking parent " + Quote(prefix) + ": ", info.error());
      if (Error err = files::makeDirectory(root, prefix, kDirMode)) {
        return Error::Wrap("creating directory " + Quote(prefix) + ": ", err);
      }
      continue;
    }
    if (info->IsSymlink()) return Error::New("parent " + Quote(prefix) + " is a symlink");
    if (!info->IsDir()) return Error::New("parent " + Quote(prefix) + " is not a directory");
  }
  return Error();
}

// Parents must exist already, as publishing is told not to create them. A symlink or other
// non-regular file at `path` is refused before anything is written.
Error writeRootFileAtomic(const platform::RootFS& root, std::string_view path, std::string_view bytes) {
  auto refuseKind = [&](const platform::FileInfo& info) -> Error {
    if (info.IsSymlink()) return Error::New(Quote(path) + " is a symlink");
    if (!info.IsRegular()) return Error::New(Quote(path) + " is not a regular file");
    return Error();
  };
  auto before = root.Lstat(path);
  if (!before.ok() && !platform::IsNotExist(before.error())) return before.error();
  if (before.ok()) {
    if (Error err = refuseKind(*before)) return err;
  }
  files::publishOptions options;
  options.createParents = false;
  // A replaced README.md or card keeps its permission bits.
  options.mode = before.ok() ? static_cast<mode_t>(before->mode & 0777) : kCardMode;
  // Looks at the name again through the directory handle, in case a symlink was put there after
  // the first check. A name that is missing passes, as it does for a new file.
  options.recheck = [&](const platform::RootFS& dir, std::string_view name) -> Error {
    auto again = dir.Lstat(name);
    if (again.ok() && again->IsSymlink()) return Error::New(Quote(path) + " is a symlink");
    return Error();
  };
  return files::publish(root, path, bytes, options, kRootFileWords).err;
}

}  // namespace vestak::social
