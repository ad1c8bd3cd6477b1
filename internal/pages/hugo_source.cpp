/*
 * Decides whether a Hugo site can be built from what the repository holds, and returns the first
 * problem found as an Error. validateHugoSource drives the check: it lists the configuration
 * files, gathers theme names and signs of module use from them, then verifies go.mod and go.sum if
 * modules are in play. The pinned module paths from that step feed the theme loop, so modules have
 * to be checked before themes. A theme that is no pinned module needs a non-empty directory or,
 * failing that, a submodule pinned in the Git index.
 */
#include "internal/pages/hugo_source.hpp"

#include <algorithm>
#include <sstream>

#include <re2/re2.h>

#include "internal/files/rooted_files.hpp"
#include "internal/pages/pages_preparation.hpp"
#include "internal/platform/git_runner.hpp"
#include "internal/platform/paths.hpp"
#include "internal/platform/quote.hpp"
#include "internal/platform/text.hpp"
#include "internal/yaml/decode.hpp"
#include "internal/yaml/node.hpp"

namespace vestak::pages {

using platform::Quote;

namespace {

// Splits on whitespace of any kind, so the carriage return of a CR LF line vanishes and a blank
// line gives an empty vector.
std::vector<std::string> fields(std::string_view line) {
  std::vector<std::string> out;
  std::istringstream in{std::string(line)};
  for (std::string f; in >> f;) out.push_back(f);
  return out;
}

// Judges by the text from the last dot on, case-sensitively: "hugo.toml" passes, "hugo.toml.bak"
// does not.
bool configEnding(std::string_view name) {
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  std::string_view ending = name.substr(dot);
  return ending == ".toml" || ending == ".yaml" || ending == ".yml" || ending == ".json";
}

// Walks depth first and appends to `out`. Sorting by name makes the reading order independent of
// how the file system lists a directory.
Error walkConfigDir(const platform::RootFS& root, const std::string& dir, std::vector<std::string>& out) {
  Result<std::vector<platform::DirEntry>> entries = root.ReadDir(dir);
  if (!entries.ok()) return entries.error();
  std::sort(entries->begin(), entries->end(),
            [](const platform::DirEntry& a, const platform::DirEntry& b) { return a.name < b.name; });
  for (const platform::DirEntry& entry : *entries) {
    std::string path = pagesJoin(dir, entry.name);
    if (entry.type == platform::FileType::Dir) {
      if (Error err = walkConfigDir(root, path, out)) return err;
    } else if (configEnding(entry.name)) {
      out.push_back(path);
    }
  }
  return Error();
}

// The names of a theme value: one text, or a list of texts.
Error themeNames(const yaml::Node& value, std::vector<std::string>& names) {
  const yaml::Node& node = value.Resolved();
  // A theme key without a value names no theme and is accepted.
  if (node.IsNull()) return Error();
  if (node.IsScalarTagged(yaml::kStrTag)) {
    names.push_back(node.Text());
    return Error();
  }
  if (node.IsSequence()) {
    for (const yaml::Node* item : node.Children()) {
      const yaml::Node& name = item->Resolved();
      if (!name.IsScalarTagged(yaml::kStrTag)) return Error::New("hugo theme names must be strings");
      names.push_back(name.Text());
    }
    return Error();
  }
  return Error::New("hugo theme must be a name or list of names");
}

// The name is appended to "themes/", so it has to stay below that directory. A name like "a//b"
// differs from its clean form and is refused; "../outside" is already clean, which is why the
// climbing forms have tests of their own.
bool unsafeTheme(const std::string& name) {
  return name.empty() || name.front() == '/' || files::cleanPath(name) != name || name == ".." ||
         name.starts_with("../");
}

}  // namespace

// Probes four base names with four endings each, then walks the config directory. A file in
// config/_default can match both steps and is then listed twice; callers have to accept
// duplicates, and validateHugoSource merely checks the same theme again.
Result<std::vector<std::string>> hugoConfigFiles(const platform::RootFS& root, const std::string& source) {
  std::vector<std::string> out;
  for (const char* name : {"hugo", "config", "config/_default/hugo", "config/_default/config"}) {
    for (const char* ending : {".toml", ".yaml", ".yml", ".json"}) {
      std::string path = pagesJoin(source, std::string(name) + ending);
      Result<platform::FileInfo> info = root.Lstat(path);
      if (info.ok()) {
        out.push_back(path);
      } else if (!platform::IsNotExist(info.error())) {
        // Only absence lets the search go on; another failure, such as a denied access, ends it.
        return info.error();
      }
    }
  }
  // Tested before the walk, so a file found only in another environment, such as
  // config/production/hugo.toml, does not count as the site's configuration.
  if (out.empty()) return Error::New("a recognised hugo or config file is required");
  std::string configDir = pagesJoin(source, "config");
  Result<platform::FileInfo> info = root.Lstat(configDir);
  // Lstat reports a symbolic link as a link, so a linked config directory is not walked.
  if (info.ok() && info->IsDir()) {
    if (Error err = walkConfigDir(root, configDir, out)) return err;
  }
  return out;
}

Error validateHugoSource(const platform::RootFS& root, const std::string& projectDir, const std::string& source) {
  Result<std::vector<std::string>> configs = hugoConfigFiles(root, source);
  if (!configs.ok()) return configs.error();
  // Finds the first theme line in the file, whatever table it stands in. Only the value is
  // captured, without surrounding blanks.
  static const RE2 themeLine(R"re((?m)^\s*theme\s*=\s*(.+?)\s*$)re");
  std::vector<std::string> themes;
  bool modules = false;
  for (const std::string& path : *configs) {
    Result<std::string> text = pagesReadFile(root, path);
    if (!text.ok()) return text.error();
    // A file such as config/_default/module.toml marks the site as using modules by its name
    // alone, whatever it contains.
    if (platform::BaseName(path).starts_with("module.")) modules = true;
    if (path.ends_with(".toml")) {
      std::string value;
      if (RE2::PartialMatch(*text, themeLine, &value)) {
        // TOML is not parsed as a whole. A quoted string or a one-line array reads the same in
        // YAML, so `["local", "other"]` gives a sequence of two names.
        Result<yaml::Document> doc = yaml::Parse(value);
        if (!doc.ok()) return Error::Wrap("reading hugo theme: ", doc.error());
        if (Error err = themeNames(doc->Root(), themes)) return err;
      }
      if (text->find("module.imports") != std::string::npos) modules = true;
      continue;
    }
    // JSON files take this path too, through the YAML parser.
    Result<yaml::Document> doc = yaml::Parse(*text);
    if (!doc.ok()) return Error::Wrap("reading hugo config: ", doc.error());
    const yaml::Node& top = doc->Root().Resolved();
    if (!top.IsMapping()) {
      // A document without content has a null root and simply sets nothing.
      if (top.IsNull()) continue;
      return Error::New("reading hugo config: " + Quote(path) + " is not a mapping");
    }
    Result<std::map<std::string, const yaml::Node*>> keys = yaml::MapByKey(top);
    if (!keys.ok()) return keys.error();
    auto theme = keys->find("theme");
    if (theme != keys->end()) {
      if (Error err = themeNames(*theme->second, themes)) return err;
    }
    auto module = keys->find("module");
    if (module != keys->end() && !module->second->IsNull()) modules = true;
  }

  std::vector<std::string> pinned;
  Result<platform::FileInfo> goMod = root.Lstat(pagesJoin(source, "go.mod"));
  // Either sign is enough. A go.mod is checked even if no configuration mentions modules, and a
  // configuration that uses modules without a go.mod fails when that file is read. With neither,
  // `pinned` stays empty and themes have to be local or submodules.
  if (goMod.ok() || modules) {
    Result<std::vector<std::string>> paths = validateHugoModules(root, source);
    if (!paths.ok()) return paths.error();
    pinned = std::move(*paths);
  }

  for (const std::string& name : themes) {
    if (unsafeTheme(name)) return Error::New("unsafe hugo theme " + Quote(name));
    // A theme named by its module path, such as "example.org/theme", needs no directory under
    // themes.
    if (std::find(pinned.begin(), pinned.end(), name) != pinned.end()) continue;
    std::string dir = pagesJoin(source, "themes/" + name);
    Result<std::vector<platform::DirEntry>> entries = root.ReadDir(dir);
    // A missing or unreadable directory and an empty one are treated alike, since a submodule that
    // was not checked out leaves an empty directory behind.
    if (entries.ok() && !entries->empty()) continue;
    if (Error err = validateHugoSubmodule(root, projectDir, dir)) {
      return Error::WrapMessage(
          "hugo theme " + Quote(name) + " must contain local files or a pinned submodule: " + err.Message(), err);
    }
  }
  return Error();
}

// Reads go.mod line by line, with `inRequire` remembering whether a require block is open. Both
// files have to be readable, and one bad requirement fails the whole check.
Result<std::vector<std::string>> validateHugoModules(const platform::RootFS& root, const std::string& source) {
  Result<std::string> goMod = pagesReadFile(root, pagesJoin(source, "go.mod"));
  if (!goMod.ok()) return goMod.error();
  Result<std::string> goSum = pagesReadFile(root, pagesJoin(source, "go.sum"));
  if (!goSum.ok()) return goSum.error();
  // Takes full three-number versions with an optional suffix: v1.2.3 and
  // v0.0.0-20240101120000-abcdef123456 match, v1.2 does not.
  static const RE2 pinnedVersion(R"re(^v[0-9]+\.[0-9]+\.[0-9]+(?:[-+][A-Za-z0-9.+-]+)?$)re");
  std::vector<std::string> paths;
  bool inRequire = false;
  std::istringstream lines(*goMod);
  for (std::string line; std::getline(lines, line);) {
    size_t comment = line.find("//");
    // Cutting the comment first keeps a trailing "// indirect" from counting as extra fields.
    std::vector<std::string> f = fields(comment == std::string::npos ? line : line.substr(0, comment));
    if (f.empty()) continue;
    std::vector<std::string> requirement;
    if (f[0] == "replace") return Error::New("hugo module replacements are not supported, use pinned requirements");
    if (f[0] == "require") {
      if (f.size() == 1) return Error::New("hugo go.mod has an empty require declaration");
      if (f.size() == 2 && f[1] == "(") {
        inRequire = true;
        continue;
      }
      // Dropping the keyword leaves path and version, the same two fields that a line inside a
      // block has.
      requirement.assign(f.begin() + 1, f.end());
    } else if (inRequire) {
      requirement = f;
    } else {
      // Other directives outside a block, such as module or go, have no bearing on pinning.
      continue;
    }
    if (requirement[0] == ")") {
      inRequire = false;
      continue;
    }
    // The space between version and "h1:" matters: go.sum also has lines of the form
    // "v1.2.3/go.mod h1:", which cover only the go.mod file and do not satisfy this test.
    if (requirement.size() != 2 || !RE2::FullMatch(requirement[1], pinnedVersion) ||
        goSum->find(requirement[0] + " " + requirement[1] + " h1:") == std::string::npos) {
      return Error::New("hugo modules require pinned versions and matching go.sum entries");
    }
    paths.push_back(requirement[0]);
  }
  if (paths.empty()) return Error::New("hugo modules require at least one pinned dependency");
  return paths;
}

// Needs both halves of a submodule: the declaration in .gitmodules at the project root and the
// commit in the index. `themeDir` is project-relative, as the paths in .gitmodules are.
Error validateHugoSubmodule(const platform::RootFS& root, const std::string& projectDir, const std::string& themeDir) {
  Result<std::string> gitmodules = pagesReadFile(root, ".gitmodules");
  if (!gitmodules.ok()) return gitmodules.error();
  bool declared = false;
  std::istringstream lines(*gitmodules);
  for (std::string line; std::getline(lines, line);) {
    std::string_view trimmed = platform::Trim(line);
    size_t eq = trimmed.find('=');
    if (eq == std::string_view::npos || platform::Trim(trimmed.substr(0, eq)) != "path") continue;
    std::string_view value = platform::Trim(trimmed.substr(eq + 1));
    // Strips one pair of double quotes. The size test keeps a lone quote from being taken for both
    // ends.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (value == themeDir) declared = true;
  }
  if (!declared) return Error::New("theme is not declared in .gitmodules");

  // The "--" makes Git read `themeDir` as a path even if it starts with a dash.
  platform::GitInvocation opts =
      platform::GitCommand(platform::GitPolicy::kRepository, projectDir, {"ls-files", "--stage", "--", themeDir},
                           std::chrono::seconds(10), std::chrono::seconds(2));
  Result<platform::ProcessResult> run = platform::RunGit(opts);
  if (!run.ok()) return Error::Wrap("checking pinned submodule: ", run.error());
  if (Error err = platform::CheckExit(*run)) return Error::Wrap("checking pinned submodule: ", err);
  std::vector<std::string> f = fields(run->out);
  // Git prints mode, object name, stage and path, for example "160000 <40 hex digits> 0
  // site/themes/ananke". Mode 160000 marks a gitlink, and a stage other than 0 an unresolved
  // merge. A path that is not in the index prints nothing, which the size test catches.
  if (f.size() < 4 || f[0] != "160000" || f[1].size() != 40 || f[2] != "0") {
    return Error::New("theme submodule has no pinned gitlink");
  }
  return Error();
}

}  // namespace vestak::pages
