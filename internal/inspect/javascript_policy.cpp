/*
 * Decides whether a JavaScript lint or format file can be managed in a project or whether existing
 * policy stands in the way. InspectJavaScriptPolicy walks from the project directory through its
 * parents, looks for every known policy file name in each and classifies what it finds; package
 * metadata is first read by javaScriptPackagePolicy to learn its real kind. Unreadable, ambiguous
 * or competing files end the walk at once with a warning. Otherwise the result names the first
 * policy to preserve, if there is one, and tells whether the requested file is present.
 */
#include <map>
#include <string>

#include "internal/files/safe_read.hpp"
#include "internal/inspect/policy.hpp"
#include "internal/inspect/policy_dirs.hpp"
#include "internal/platform/rootfs.hpp"
#include "internal/yaml/decode.hpp"
#include "internal/yaml/node.hpp"

namespace vestak::inspect {

namespace {

// `conflict` stops the inspection for every target, `unverified` only for the Oxlint target.
// `metadata` is a starting kind: the file's content may turn it into `conflict` or `prettier`, and
// if not, it matches no target.
enum class jsKind { oxlint, unverified, prettier, ignore, conflict, metadata };

// Every policy file name and its kind; a std::map visits them in ascending
// byte order.
const std::map<std::string, jsKind>& policyFiles() {
  // Built on the first call and kept for the life of the program, so callers can hold the returned
  // reference.
  static const std::map<std::string, jsKind> table = [] {
    std::map<std::string, jsKind> t;
    t[".oxlintrc.json"] = jsKind::oxlint;
    for (const char* n : {".oxlintrc.jsonc", "oxlint.config.ts", "oxlint.config.mts"}) t[n] = jsKind::unverified;
    for (const char* n : {".prettierrc", ".prettierrc.json", ".prettierrc.json5", ".prettierrc.yml", ".prettierrc.yaml",
                          ".prettierrc.toml", ".prettierrc.js", ".prettierrc.cjs", ".prettierrc.mjs", ".prettierrc.ts",
                          ".prettierrc.cts", ".prettierrc.mts", "prettier.config.js", "prettier.config.cjs",
                          "prettier.config.mjs", "prettier.config.ts", "prettier.config.cts", "prettier.config.mts"}) {
      t[n] = jsKind::prettier;
    }
    t[".prettierignore"] = jsKind::ignore;
    for (const char* n : {".eslintrc", ".eslintrc.js", ".eslintrc.cjs", ".eslintrc.json", ".eslintrc.yml",
                          ".eslintrc.yaml", "eslint.config.js", "eslint.config.mjs", "eslint.config.cjs",
                          "eslint.config.ts", "eslint.config.mts", "eslint.config.cts", "biome.json", "biome.jsonc"}) {
      t[n] = jsKind::conflict;
    }
    for (const char* n : {"package.json", "package.yaml"}) t[n] = jsKind::metadata;
    return t;
  }();
  return table;
}

JavaScriptPolicy javaScriptPolicyWarning(const std::string& path, const std::string& detail) {
  return JavaScriptPolicy{"JavaScript manual adoption required; preserved " + path + ": " + detail +
                              "; native Oxlint/Prettier lint stays enabled, review policy before running lint",
                          true, false};
}

// The relation goes one way: a Prettier configuration matters when the ignore file is the target,
// but an ignore file does not matter when the configuration is.
bool matches(jsKind kind, jsKind target) {
  return kind == target || (target == jsKind::ignore && kind == jsKind::prettier);
}

// A `prettier` value must be a mapping or a non-blank text.
bool blank(const std::string& s) { return s.find_first_not_of(" \t\r\n\v\f") == std::string::npos; }

}  // namespace

// Reports whether package metadata carries Prettier or ESLint settings. The name "package.json"
// selects JSON and any other name YAML; both branches apply the same rules to the `prettier`
// value.
Result<packagePolicy> javaScriptPackagePolicy(std::string_view name, std::string_view bytes) {
  packagePolicy out;
  if (name == "package.json") {
    Result<nlohmann::json> value = files::readInspectedJSON(bytes);
    if (!value.ok()) return value.error();
    if (!value->is_object()) return Error::New("package metadata must be an object");
    if (value->contains("prettier")) {
      const nlohmann::json& p = (*value)["prettier"];
      if (!p.is_object() && !(p.is_string() && !blank(p.get<std::string>()))) {
        return Error::New("prettier metadata must be an object or non-empty string");
      }
      out.prettier = true;
    }
    // The key alone counts, whatever its value, so even a null `eslintConfig` is reported.
    out.eslint = value->contains("eslintConfig");
    return out;
  }
  Result<yaml::Document> doc = yaml::Parse(bytes);
  if (!doc.ok()) return doc.error();
  const yaml::Node& root = doc->Root().Resolved();
  // An empty or comment-only file holds no metadata and is refused, while an explicit `{}` is a
  // valid empty mapping. The search for "{" in the bytes tells the two apart when the parsed
  // mapping is empty.
  if (root.IsNull() || (root.IsMapping() && root.Children().empty() && bytes.find('{') == std::string_view::npos)) {
    return Error::New("invalid package metadata");
  }
  Result<std::map<std::string, const yaml::Node*>> keys = yaml::MapByKey(root);
  if (!keys.ok()) return keys.error();
  if (auto it = keys->find("prettier"); it != keys->end()) {
    const yaml::Node& p = it->second->Resolved();
    // The tag check keeps out scalars that are not text: `prettier: true` or `prettier: 5` is an
    // error, as it would be in JSON.
    bool text = p.IsScalar() && p.Tag() == "!!str" && !blank(p.Text());
    if (!p.IsMapping() && !text) return Error::New("prettier metadata must be an object or non-empty string");
    out.prettier = true;
  }
  out.eslint = keys->count("eslintConfig") > 0;
  return out;
}

Result<JavaScriptPolicy> InspectJavaScriptPolicy(const std::string& projectDir, const std::string& path) {
  const auto& table = policyFiles();
  // Other paths have no JavaScript policy and get the default result. This check also ensures that
  // the table lookup below finds its key.
  if (path != ".oxlintrc.json" && path != ".prettierrc.json" && path != ".prettierignore") return JavaScriptPolicy{};
  const jsKind target = table.at(path);

  Result<std::string> abs = absoluteDir(projectDir);
  if (!abs.ok()) return abs.error();
  // Looks at the entry itself without following it, so a project directory that is a symbolic link
  // gets the warning.
  Result<platform::FileInfo> self = platform::LstatPath(*abs);
  if (!self.ok() || !self->IsDir()) return javaScriptPolicyWarning(*abs, "unsafe project directory");
  Result<std::string> root = resolveParent(*abs);
  if (!root.ok()) return javaScriptPolicyWarning(*abs, "cannot resolve project parent");

  std::string preserved;
  bool present = false;
  // Set when the project has its own file for this purpose; matching policy in parent directories
  // then no longer counts. This relies on the project directory being visited before its parents.
  bool shadow = false;
  for (const std::string& dir : dirsUpward(*root)) {
    const bool inRoot = dir == *root;
    int prettierCount = 0;
    int oxlintCount = 0;
    for (const auto& [name, fileKind] : table) {
      jsKind kind = fileKind;
      // An ignore file is considered in the project directory only; those of parents are skipped
      // unread.
      if (kind == jsKind::ignore && !inRoot) continue;
      const std::string candidate = joinDir(dir, name);
      Result<platform::FileInfo> info = platform::LstatPath(candidate);
      if (!info.ok() && platform::IsNotExist(info.error())) continue;
      // Only a missing file is passed over. Any other lookup error, a link, a directory or a file
      // without a single read bit leaves the policy unknown and ends in a warning.
      if (!info.ok() || !info->IsRegular() || (info->mode & 0444) == 0) {
        return javaScriptPolicyWarning(candidate, "cannot safely inspect a readable regular file");
      }
      files::inspectedFile read = files::readInspectedFile(dir, name);
      if (!read.reason.empty()) return javaScriptPolicyWarning(candidate, read.reason);
      if (kind == jsKind::metadata) {
        Result<packagePolicy> meta = javaScriptPackagePolicy(name, read.content);
        if (!meta.ok()) return javaScriptPolicyWarning(candidate, "invalid or ambiguous package metadata");
        // ESLint settings take precedence when the metadata has both, since they rule out adoption
        // whatever Prettier says.
        if (meta->eslint) {
          kind = jsKind::conflict;
        } else if (meta->prettier) {
          kind = jsKind::prettier;
        }
      }
      if (kind == jsKind::conflict) return javaScriptPolicyWarning(candidate, "existing ESLint or Biome policy");
      if (kind == jsKind::unverified && target == jsKind::oxlint) {
        return javaScriptPolicyWarning(candidate, "Oxlint configuration needs manual verification");
      }
      // Stands after the conflict and readability checks on purpose: a project's own file hides a
      // parent's matching policy, but not a parent's ESLint or Biome file or one that cannot be
      // read.
      if (!inRoot && shadow && matches(kind, target)) continue;
      if (kind == jsKind::prettier || kind == jsKind::oxlint) {
        int& count = kind == jsKind::prettier ? prettierCount : oxlintCount;
        // The counts start anew in each directory, so one file here and one in a parent are no
        // clash. `.prettierrc` beside a `package.json` with a `prettier` key is one.
        if (++count == 2 && matches(kind, target)) {
          return javaScriptPolicyWarning(dir, "multiple policy files need manual review");
        }
      }
      if (inRoot && name == path) {
        present = true;
        shadow = true;
      } else if (inRoot && name == ".prettierrc.json" && target == jsKind::ignore) {
        // When the ignore file is the target, the project's `.prettierrc.json` hides policy in
        // parents without itself being reported as preserved.
        shadow = true;
      } else if (matches(kind, target) && preserved.empty()) {
        // The first match wins, which is the nearest directory and, within it, the lowest name in
        // byte order.
        preserved = "existing JavaScript policy preserved: " + candidate;
      }
    }
  }
  // Both results can be set together: for `.prettierignore`, a project holding that file and
  // `.prettierrc.yaml` is present and also names the latter as preserved.
  return JavaScriptPolicy{preserved, false, present};
}

}  // namespace vestak::inspect
