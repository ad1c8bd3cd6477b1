/*
 * Decides whether Python tool configuration already on disk stands in the way of writing ruff.toml
 * or pyrightconfig.json. InspectPythonPolicy checks the directories from the project up to "/",
 * has one pythonSearch look at each of them, and then walks the tree below the project unless a
 * conflict was already found. The search object gathers the reason, the adoption flag and the
 * warnings across those calls. Where a file lies decides whether trouble with it is an error or a
 * warning, and the error classes here let the search tell the kinds of trouble apart.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "internal/files/toml_read.hpp"
#include "internal/inspect/policy.hpp"
#include "internal/inspect/policy_dirs.hpp"
#include "internal/platform/quote.hpp"
#include "internal/platform/rootfs.hpp"
#include "internal/platform/text.hpp"

namespace vestak::inspect {

namespace {

// The largest size still accepted, 1024 * 1024 bytes; one byte more is an error.
constexpr uint64_t kPythonPolicyLimit = 1048576;

// The names looked at in every searched directory, in this order.
const std::vector<std::string>& pythonPolicyNames() {
  // The order shows in the result: with both .ruff.toml and ruff.toml in a parent directory, the
  // reason names .ruff.toml, because the first preserved file is the one reported.
  static const std::vector<std::string> names = {"pyproject.toml", ".ruff.toml",  "ruff.toml", "pyrightconfig.json",
                                                 "mypy.ini",       ".mypy.ini",   "setup.cfg"};
  return names;
}

// What a file means for the target: nothing, a policy to leave in place, or a rival policy that
// requires adoption by hand.
enum class effect { none, preserved, conflict };

// A policy file that could not be read: the cause's text, the cause kept.
class unreadableError : public ErrorNode {
 public:
  // The type is what matters here: inspect recognises it below the project and goes on with a
  // warning.
  explicit unreadableError(Error cause) : cause_(std::move(cause)) {}
  std::string Message() const override { return cause_.Message(); }
  std::vector<Error> Causes() const override { return {cause_}; }

 private:
  Error cause_;
};

// A policy file that turned out not to be a regular file when it was read.
class notRegularError : public ErrorNode {
 public:
  // Needed although inspect checks the file type first, because the file can be replaced between
  // that check and the read.
  explicit notRegularError(std::string message) : message_(std::move(message)) {}
  std::string Message() const override { return message_; }

 private:
  std::string message_;
};

// A pyproject.toml that is not valid TOML (or nests too deeply to read).
class invalidError : public ErrorNode {
 public:
  invalidError(const std::string& file, Error cause) : file_(platform::Quote(file)), cause_(std::move(cause)) {}
  std::string Message() const override { return "reading Python policy " + file_ + ": " + cause_.Message(); }
  std::vector<Error> Causes() const override { return {cause_}; }
  // The bare cause, for a warning that already names the file; Message() would name it a second
  // time.
  const Error& cause() const { return cause_; }

 private:
  std::string file_;
  Error cause_;
};

Error unsafeParent(const std::string& dir) { return Error::New("unsafe Python policy parent " + platform::Quote(dir)); }

/// The search of one project: the target and what it found so far.
class pythonSearch {
 public:
  // The root must be the resolved path that dirsUpward starts from. The target must be one of the
  // two supported names, since effectOf treats anything other than ruff.toml as
  // pyrightconfig.json.
  pythonSearch(std::string root, std::string target) : root_(std::move(root)), target_(std::move(target)) {}

  /// Looks at the seven names in `dir`, the project root or a directory
  /// above it.
  Error inspectDir(const std::string& dir) {
    // The place is found by comparing strings, so the project directory has to be spelled exactly
    // as in root_. Otherwise it would count as lying above, and its own target file would be taken
    // for an obstacle.
    Result<bool> done = inspect(dir, dir == root_ ? place::root : place::above);
    // The flag can be dropped because inspect returns false just for directories below the
    // project.
    return done.ok() ? Error() : done.error();
  }

  /// Every directory below the project root in lexical order, hidden ones,
  /// `node_modules` and `vendor` left out; links are never entered. What
  /// cannot be read there is passed over with a warning.
  Error walk(const platform::RootFS& root, const std::string& rel) {
    Result<std::vector<platform::DirEntry>> entries = root.ReadDir(rel.empty() ? "." : rel);
    if (!entries.ok()) {
      // An empty rel is the project root, which has to be listable. A failure deeper down costs
      // that subtree and a warning.
      if (rel.empty()) return entries.error();
      warnings.push_back(unreadableDir(joinDir(root_, rel), entries.error()));
      return Error();
    }
    // Sorting makes the reason and the order of the warnings independent of the order in which the
    // file system lists names.
    std::sort(entries->begin(), entries->end(),
              [](const platform::DirEntry& a, const platform::DirEntry& b) { return a.name < b.name; });
    for (const platform::DirEntry& entry : *entries) {
      if (entry.type != platform::FileType::Dir) continue;
      if (entry.name[0] == '.' || entry.name == "node_modules" || entry.name == "vendor") continue;
      const std::string sub = rel.empty() ? entry.name : rel + "/" + entry.name;
      // The names in a directory are looked at before its subdirectories, so a/ruff.toml is
      // reported ahead of a/b/ruff.toml. The root's own files are not looked at here, as
      // inspectDir has done that.
      Result<bool> inspected = inspect(joinDir(root_, sub), place::below);
      if (!inspected.ok()) return inspected.error();
      // A warning for this directory has already been added, so entering it could add a second
      // one.
      if (!*inspected) continue;
      if (Error err = walk(root, sub)) return err;
    }
    return Error();
  }

  // Names the first preserved file until a conflict is met, and from then on the latest conflict.
  std::string reason;
  bool adoption = false;
  std::vector<std::string> warnings;

 private:
  enum class place { root, above, below };

  static std::string unreadableDir(const std::string& dir, const Error& cause) {
    return "Python policy search skipped unreadable directory " + platform::Quote(dir) + ": " + cause.Message();
  }
  static std::string notRegularAbove(const std::string& file) {
    return "Python policy search skipped " + platform::Quote(file) +
           " above the project: not a regular file";
  }

  /// The seven names in `dir`; false when the directory was passed over
  /// (below the project, unreadable) with a warning.
  Result<bool> inspect(const std::string& dir, place where) {
    for (const std::string& name : pythonPolicyNames()) {
      // The target's own file in the project root is no obstacle, but the same name elsewhere is:
      // for ruff.toml, /work/project/ruff.toml is skipped and /work/ruff.toml is preserved.
      if (where == place::root && name == target_) continue;
      const std::string file = joinDir(dir, name);
      Result<platform::FileInfo> info = platform::LstatPath(file);
      if (!info.ok()) {
        if (platform::IsNotExist(info.error())) continue;
        // Leaving at the first failed lookup gives one warning for the directory instead of up to
        // seven.
        if (where == place::below) {
          warnings.push_back(unreadableDir(dir, info.error()));
          return false;
        }
        return info.error();
      }
      if (!info->IsRegular()) {
        if (where == place::above) {
          warnings.push_back(notRegularAbove(file));
          continue;
        }
        // This comes before effectOf, so a linked mypy.ini in the project is an error even for
        // ruff.toml, which mypy.ini otherwise does not affect.
        return Error::New("python policy " + platform::Quote(file) + " must be a regular file, not a symlink");
      }
      Result<effect> e = effectOf(dir, name, file);
      if (!e.ok()) {
        if (where == place::above && e.error().Is<notRegularError>()) {
          warnings.push_back(notRegularAbove(file));
          continue;
        }
        // Here the directory itself can be searched, so the remaining names are still looked at.
        if (where == place::below && e.error().Is<unreadableError>()) {
          warnings.push_back("Python policy search skipped unreadable " + platform::Quote(file) + ": " +
                             e.error().Message());
          continue;
        }
        // Below the project a broken pyproject.toml is most often a test
        // fixture: it sets no policy for the project.
        if (where == place::below) {
          if (const invalidError* invalid = e.error().As<invalidError>()) {
            warnings.push_back("Python policy search skipped invalid " + platform::Quote(file) + ": " +
                               invalid->cause().Message());
            continue;
          }
        }
        // An oversized file ends the search wherever it lies. In the project root or above, so
        // does one that cannot be read or parsed.
        return e.error();
      }
      // A preserved file never replaces an earlier reason, whereas a conflict always does. With
      // .ruff.toml in the project and [tool.black] in lib/pyproject.toml, the reason ends up
      // naming the latter.
      if (*e == effect::preserved && reason.empty()) reason = "existing Python policy preserved: " + file;
      if (*e == effect::conflict) {
        adoption = true;
        reason = "Python adoption required; conflicting policy preserved: " + file;
      }
    }
    return true;
  }

  Result<std::string> readPolicy(const std::string& dir, const std::string& name, const std::string& file) {
    Result<platform::RootFS> d = platform::RootFS::Open(dir);
    if (!d.ok()) return Error::Make<unreadableError>(d.error());
    Result<std::string> bytes = d->ReadFileLimited(name, kPythonPolicyLimit);
    (void)d->Close();
    if (!bytes.ok()) {
      // Size and file type are sorted out before the general case, because an unreadableError
      // would be passed over below the project.
      if (bytes.error().Is<platform::ErrTooLarge>()) {
        return Error::New("python policy " + platform::Quote(file) + " exceeds 1 MiB");
      }
      if (bytes.error().Is<platform::ErrNotRegular>()) {
        return Error::Make<notRegularError>("python policy " + platform::Quote(file) +
                                            " must be a regular file, not a symlink");
      }
      return Error::Make<unreadableError>(bytes.error());
    }
    return bytes;
  }

  // Each target has its own family of tools: Ruff and Black for ruff.toml, Pyright, basedpyright
  // and mypy for pyrightconfig.json. Configuration for the same tool is preserved and that of the
  // rival is a conflict. Files named after one tool are judged by name alone and not opened.
  Result<effect> effectOf(const std::string& dir, const std::string& name, const std::string& file) {
    const bool ruff = target_ == "ruff.toml";
    if (name == "ruff.toml" || name == ".ruff.toml") return ruff ? effect::preserved : effect::none;
    if (name == "pyrightconfig.json") return ruff ? effect::none : effect::preserved;
    if (name == "mypy.ini" || name == ".mypy.ini") return ruff ? effect::none : effect::conflict;
    if (name == "setup.cfg") {
      // Returning before the read means that an oversized or unreadable setup.cfg cannot disturb
      // the ruff.toml search.
      if (ruff) return effect::none;
      Result<std::string> bytes = readPolicy(dir, name, file);
      if (!bytes.ok()) return bytes.error();
      for (std::string_view line : platform::Split(*bytes, '\n')) {
        std::string_view trimmed = platform::Trim(line);
        // Leading blanks are trimmed, so "  [mypy-vendor.*]" counts, while "[metadata]" does not.
        if (trimmed == "[mypy]" || trimmed.starts_with("[mypy-")) return effect::conflict;
      }
      return effect::none;
    }
    // pyproject.toml: only the keys of its top-level `tool` table count.
    Result<std::string> bytes = readPolicy(dir, name, file);
    if (!bytes.ok()) return bytes.error();
    Result<toml::table> doc = files::readTOMLDocument(*bytes);
    if (!doc.ok()) return Error::Make<invalidError>(file, doc.error());
    // Null when the key is missing and also when it holds something other than a table.
    const toml::table* tool = (*doc)["tool"].as_table();
    if (!tool) return effect::none;
    auto has = [&](const char* key) { return tool->contains(key); };
    // A file with both kinds of key is a conflict.
    effect out = effect::none;
    if (ruff) {
      if (has("ruff")) out = effect::preserved;
      if (has("black")) out = effect::conflict;
    } else {
      if (has("pyright") || has("basedpyright")) out = effect::preserved;
      if (has("mypy")) out = effect::conflict;
    }
    return out;
  }

  std::string root_;
  std::string target_;
};

}  // namespace

Result<PythonPolicy> InspectPythonPolicy(const std::string& projectDir, const std::string& path) {
  // Decided before any disk access, so an unrelated path gives an empty policy even for a
  // directory that does not exist.
  if (path != "ruff.toml" && path != "pyrightconfig.json") return PythonPolicy{};
  Result<std::string> abs = absoluteDir(projectDir);
  if (!abs.ok()) return abs.error();
  // Looks at the path before links are resolved, so a project directory that is itself a link is
  // refused. Links further up are accepted and resolved next.
  Result<platform::FileInfo> self = platform::LstatPath(*abs);
  if (!self.ok() || !self->IsDir()) return unsafeParent(*abs);
  Result<std::string> root = resolveParent(*abs);
  if (!root.ok()) return Error::Wrap("resolving Python policy parent: ", root.error());

  const std::vector<std::string> dirs = dirsUpward(*root);
  // A separate pass, so that an unsafe directory is reported before any policy file is read. For
  // /work/project it checks /work/project, /work and "/".
  for (const std::string& dir : dirs) {
    Result<platform::FileInfo> info = platform::LstatPath(dir);
    if (!info.ok() || !info->IsDir()) return unsafeParent(dir);
  }
  pythonSearch search(*root, path);
  for (const std::string& dir : dirs) {
    if (Error err = search.inspectDir(dir)) return err;
  }
  // A conflict already settles the answer, so the tree below is not walked and nothing in it can
  // cause an error.
  if (search.adoption) return PythonPolicy{search.reason, true, search.warnings};

  Result<platform::RootFS> tree = platform::RootFS::Open(*root);
  if (!tree.ok()) return tree.error();
  // The result is held so that the handle is closed before an error is returned.
  Error err = search.walk(*tree, "");
  (void)tree->Close();
  if (err) return err;
  return PythonPolicy{search.reason, search.adoption, search.warnings};
}

Result<std::string> PythonPolicyReason(const std::string& projectDir, const std::string& path) {
  Result<PythonPolicy> policy = InspectPythonPolicy(projectDir, path);
  if (!policy.ok()) return policy.error();
  return policy->Reason;
}

}  // namespace vestak::inspect
