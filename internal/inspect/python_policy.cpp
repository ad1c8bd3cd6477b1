#include <algorithm>
#include <string>
#include <vector>

#include <toml++/toml.h>

#include "internal/inspect/policy.hpp"
#include "internal/inspect/policy_dirs.hpp"
#include "internal/platform/quote.hpp"
#include "internal/platform/rootfs.hpp"

namespace vestak::inspect {

namespace {

constexpr uint64_t kPythonPolicyLimit = 1048576;

// The names looked at in every searched directory, in this order.
const std::vector<std::string>& pythonPolicyNames() {
  static const std::vector<std::string> names = {"pyproject.toml", ".ruff.toml",  "ruff.toml", "pyrightconfig.json",
                                                 "mypy.ini",       ".mypy.ini",   "setup.cfg"};
  return names;
}

enum class effect { none, preserved, conflict };

Error unsafeParent(const std::string& dir) { return Error::New("unsafe Python policy parent " + platform::Quote(dir)); }

/// The search of one project: the target and what it found so far.
class pythonSearch {
 public:
  pythonSearch(std::string root, std::string target) : root_(std::move(root)), target_(std::move(target)) {}

  /// Looks at the seven names in `dir`.
  Error inspectDir(const std::string& dir) {
    for (const std::string& name : pythonPolicyNames()) {
      if (dir == root_ && name == target_) continue;
      const std::string file = joinDir(dir, name);
      Result<platform::FileInfo> info = platform::LstatPath(file);
      if (!info.ok()) {
        if (platform::IsNotExist(info.error())) continue;
        return info.error();
      }
      if (!info->IsRegular()) {
        return Error::New("python policy " + platform::Quote(file) + " must be a regular file, not a symlink");
      }
      Result<effect> e = effectOf(dir, name, file);
      if (!e.ok()) return e.error();
      if (*e == effect::preserved && reason.empty()) reason = "existing Python policy preserved: " + file;
      if (*e == effect::conflict) {
        adoption = true;
        reason = "Python adoption required; conflicting policy preserved: " + file;
      }
    }
    return Error();
  }

  /// Every directory below the project root in lexical order, hidden ones,
  /// `node_modules` and `vendor` left out; links are never entered.
  Error walk(const platform::RootFS& root, const std::string& rel) {
    Result<std::vector<platform::DirEntry>> entries = root.ReadDir(rel.empty() ? "." : rel);
    if (!entries.ok()) return entries.error();
    std::sort(entries->begin(), entries->end(),
              [](const platform::DirEntry& a, const platform::DirEntry& b) { return a.name < b.name; });
    for (const platform::DirEntry& entry : *entries) {
      if (entry.type != platform::FileType::Dir) continue;
      if (entry.name[0] == '.' || entry.name == "node_modules" || entry.name == "vendor") continue;
      const std::string sub = rel.empty() ? entry.name : rel + "/" + entry.name;
      if (Error err = inspectDir(joinDir(root_, sub))) return err;
      if (Error err = walk(root, sub)) return err;
    }
    return Error();
  }

  std::string reason;
  bool adoption = false;

 private:
  Result<std::string> readPolicy(const std::string& dir, const std::string& name, const std::string& file) {
    Result<platform::RootFS> d = platform::RootFS::Open(dir);
    if (!d.ok()) return d.error();
    Result<std::string> bytes = d->ReadFileLimited(name, kPythonPolicyLimit);
    (void)d->Close();
    if (!bytes.ok()) {
      if (bytes.error().Is<platform::ErrTooLarge>()) {
        return Error::New("python policy " + platform::Quote(file) + " exceeds 1 MiB");
      }
      if (bytes.error().Is<platform::ErrNotRegular>()) {
        return Error::New("python policy " + platform::Quote(file) + " must be a regular file, not a symlink");
      }
      return bytes.error();
    }
    return bytes;
  }

  Result<effect> effectOf(const std::string& dir, const std::string& name, const std::string& file) {
    const bool ruff = target_ == "ruff.toml";
    if (name == "ruff.toml" || name == ".ruff.toml") return ruff ? effect::preserved : effect::none;
    if (name == "pyrightconfig.json") return ruff ? effect::none : effect::preserved;
    if (name == "mypy.ini" || name == ".mypy.ini") return ruff ? effect::none : effect::conflict;
    if (name == "setup.cfg") {
      if (ruff) return effect::none;
      Result<std::string> bytes = readPolicy(dir, name, file);
      if (!bytes.ok()) return bytes.error();
      size_t start = 0;
      while (start <= bytes->size()) {
        size_t end = bytes->find('\n', start);
        std::string line = bytes->substr(start, end == std::string::npos ? std::string::npos : end - start);
        size_t a = line.find_first_not_of(" \t\r\v\f");
        size_t b = line.find_last_not_of(" \t\r\v\f");
        std::string trimmed = a == std::string::npos ? "" : line.substr(a, b - a + 1);
        if (trimmed == "[mypy]" || trimmed.starts_with("[mypy-")) return effect::conflict;
        if (end == std::string::npos) break;
        start = end + 1;
      }
      return effect::none;
    }
    // pyproject.toml: only the keys of its top-level `tool` table count.
    Result<std::string> bytes = readPolicy(dir, name, file);
    if (!bytes.ok()) return bytes.error();
    toml::table doc;
    try {
      doc = toml::parse(*bytes);
    } catch (const toml::parse_error& e) {
      return Error::Wrap("reading Python policy " + platform::Quote(file) + ": ",
                         Error::New(std::string(e.description())));
    }
    const toml::table* tool = doc["tool"].as_table();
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
  if (path != "ruff.toml" && path != "pyrightconfig.json") return PythonPolicy{};
  Result<std::string> abs = absoluteDir(projectDir);
  if (!abs.ok()) return abs.error();
  Result<platform::FileInfo> self = platform::LstatPath(*abs);
  if (!self.ok() || !self->IsDir()) return unsafeParent(*abs);
  Result<std::string> root = resolveParent(*abs);
  if (!root.ok()) return Error::Wrap("resolving Python policy parent: ", root.error());

  const std::vector<std::string> dirs = dirsUpward(*root);
  for (const std::string& dir : dirs) {
    Result<platform::FileInfo> info = platform::LstatPath(dir);
    if (!info.ok() || !info->IsDir()) return unsafeParent(dir);
  }
  pythonSearch search(*root, path);
  for (const std::string& dir : dirs) {
    if (Error err = search.inspectDir(dir)) return err;
  }
  if (search.adoption) return PythonPolicy{search.reason, true};

  Result<platform::RootFS> tree = platform::RootFS::Open(*root);
  if (!tree.ok()) return tree.error();
  Error err = search.walk(*tree, "");
  (void)tree->Close();
  if (err) return err;
  return PythonPolicy{search.reason, search.adoption};
}

Result<std::string> PythonPolicyReason(const std::string& projectDir, const std::string& path) {
  Result<PythonPolicy> policy = InspectPythonPolicy(projectDir, path);
  if (!policy.ok()) return policy.error();
  return policy->Reason;
}

}  // namespace vestak::inspect
