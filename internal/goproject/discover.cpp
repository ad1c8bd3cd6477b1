/*
 * Finds the main packages of a Go project and turns each into a build with a unique binary name
 * and a package path. Discover opens the project root, takes the module path from go.mod, then
 * runs walk, which parses the Go files and stores them by directory, and select, which judges
 * those directories. walk must come first, since select sees only what it stored. A directory is a
 * candidate when a file with a main function builds for at least one release target, and it must
 * then pass validate for all of them. Build constraints are read lazily and cached with each file.
 */
#include "internal/goproject/discover.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

#include "internal/goproject/build_constraints.hpp"
#include "internal/goproject/go_lexer.hpp"
#include "internal/goproject/go_source.hpp"
#include "internal/platform/paths.hpp"
#include "internal/platform/quote.hpp"
#include "internal/platform/rootfs.hpp"
#include "internal/platform/utf8.hpp"

namespace vestak::goproject {

namespace {

using platform::Quote;

// One parsed Go file.
struct source {
  std::string name;  // relative to the project root
  // Kept after parsing because matches reads the build constraint from it later.
  std::string data;
  GoFileFacts facts;
  std::optional<Constraint> constraint;  // read on first use
};

std::string joinPath(std::string_view dir, std::string_view name) {
  // The root adds no prefix, so walked paths read `cmd/a/x.go`, not `./cmd/a/x.go`, and dirName
  // turns them into matching keys.
  if (dir == ".") return std::string(name);
  return std::string(dir) + "/" + std::string(name);
}

std::string_view dirName(std::string_view path) {
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view(".") : path.substr(0, slash);
}

bool isGoSourceName(std::string_view name) {
  // Test files are left out, so an external test package in the same directory does not count as a
  // mixed package name in validate.
  return name.ends_with(".go") && !name.ends_with("_test.go") && !name.empty() && name[0] != '.' &&
         name[0] != '_';
}

bool isSkippedDirName(std::string_view name) {
  return name.empty() || name[0] == '.' || name[0] == '_' || name == "vendor" || name == "testdata";
}

// A regular file of at most 1 MiB, examined without following links.
Result<std::string> readBounded(const platform::RootFS& root, const std::string& path) {
  Result<platform::FileInfo> info = root.Lstat(path);
  if (!info.ok()) return info.error();
  if (!info->IsRegular()) return Error::New(Quote(path) + " is not a regular file");
  if (info->size > kMaxFileBytes) return Error::New(Quote(path) + " exceeds 1 MiB");
  Result<platform::File> file = root.OpenRead(path);
  if (!file.ok()) return file.error();
  // Checked again through the open handle, since the path may have come to name something else
  // after Lstat. The read is limited for the same reason: the size seen earlier may be outdated.
  Result<platform::FileInfo> opened = file->Stat();
  if (!opened.ok()) return opened.error();
  if (!opened->IsRegular()) return Error::New(Quote(path) + " is not a regular file");
  Result<std::string> data = file->ReadAllLimited(kMaxFileBytes);
  if (!data.ok()) {
    if (data.error().Is<platform::ErrTooLarge>()) return Error::New(Quote(path) + " exceeds 1 MiB");
    return data.error();
  }
  return data;
}

std::vector<std::string_view> fields(std::string_view line) {
  std::vector<std::string_view> out;
  size_t i = 0;
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; };
  while (i < line.size()) {
    while (i < line.size() && space(line[i])) ++i;
    size_t start = i;
    while (i < line.size() && !space(line[i])) ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

// "v" and a decimal integer above 1.
bool isMajorVersionSuffix(std::string_view elem) {
  if (elem.size() < 2 || elem[0] != 'v') return false;
  std::string_view digits = elem.substr(1);
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  // Leading zeros are skipped and the length is compared, so no number is built that could
  // overflow: `v2` and `v10` pass, while `v0`, `v1` and `v01` do not.
  size_t first = digits.find_first_not_of('0');
  if (first == std::string_view::npos) return false;
  digits = digits.substr(first);
  return digits.size() > 1 || digits[0] > '1';
}

// Directory names that would break out of the quoted values of a release
// configuration or its templates: delimiters, control characters and
// bytes that are not UTF-8 (a YAML escape would name another character).
bool unsafeForRelease(std::string_view dir) {
  for (std::string_view delim : {"{{", "}}", "[[", "]]"}) {
    if (dir.find(delim) != std::string_view::npos) return true;
  }
  for (size_t i = 0; i < dir.size();) {
    platform::DecodedRune r = platform::DecodeRune(dir.substr(i));
    // Tests decoded runes rather than bytes, because 0x80 to 0x9F are control characters only as
    // code points; as bytes they also occur inside valid letters.
    if (!r.valid || r.rune < 0x20 || (r.rune >= 0x7F && r.rune < 0xA0)) return true;
    i += r.size;
  }
  return false;
}

// A directory being walked: its entries in ascending name order.
struct walkFrame {
  std::string dir;
  std::vector<platform::DirEntry> entries;
  // Where the walk resumes in this directory once a subdirectory pushed above it is finished.
  size_t next = 0;
};

class discovery {
 public:
  explicit discovery(const platform::RootFS& root) : root_(root) {}

  // The tree depth first, each directory's entries in ascending name
  // order; the Go files parsed and kept by directory.
  Error walk() {
    if (Error err = count()) return err;  // the root
    std::vector<walkFrame> stack;
    Result<walkFrame> top = open(".");
    if (!top.ok()) return top.error();
    stack.push_back(std::move(*top));
    while (!stack.empty()) {
      walkFrame& f = stack.back();
      if (f.next == f.entries.size()) {
        stack.pop_back();
        continue;
      }
      // Copied, with `next` already advanced, because pushing a frame below may reallocate the
      // stack and leave `f` dangling.
      platform::DirEntry entry = f.entries[f.next++];
      std::string path = joinPath(f.dir, entry.name);
      // Counted before any filter, so symlinks and skipped directories use up the limit too.
      if (Error err = count()) return err;
      if (entry.type == platform::FileType::Symlink) continue;
      if (entry.type == platform::FileType::Dir) {
        if (isSkippedDirName(entry.name)) continue;
        // A directory with its own go.mod is a separate module and is left out with everything
        // below it. Only a not-found answer lets the walk descend; another failure ends the walk.
        Result<platform::FileInfo> nested = root_.Lstat(path + "/go.mod");
        if (nested.ok()) continue;
        if (!platform::IsNotExist(nested.error())) return nested.error();
        Result<walkFrame> sub = open(path);
        if (!sub.ok()) return sub.error();
        stack.push_back(std::move(*sub));
        continue;
      }
      if (!isGoSourceName(entry.name)) continue;
      if (Error err = readSource(path)) return err;
    }
    return Error();
  }

  Result<std::vector<Build>> select(std::string_view module) {
    std::vector<std::string> candidates;
    // The files are not const here because judging them fills in their cached constraints. Every
    // candidate is validated before the first one is named.
    for (auto& [dir, files] : dirs_) {
      Result<bool> candidate = isCandidate(files);
      if (!candidate.ok()) return candidate.error();
      if (!*candidate) continue;
      if (Error err = validate(dir, files)) return err;
      candidates.push_back(dir);
    }
    if (candidates.empty()) {
      return Error::New(
          "go release discovery found no main packages; provide a custom .goreleaser.yaml or set its alteration "
          "to never");
    }
    // dirs_ is ordered by byte order, so the candidates are too ("." first).
    std::vector<Build> builds;
    std::set<std::string> used;
    for (const std::string& dir : candidates) {
      if (unsafeForRelease(dir)) {
        return Error::New("go main package " + Quote(dir) +
                          " has a directory name that cannot be written into a release configuration: it holds "
                          "a template delimiter, a control character or invalid UTF-8");
      }
      // The root directory has no name of its own, so it takes the last element of the module
      // path: `host/tool` gives `tool`.
      std::string name = binaryName(dir == "." ? platform::BaseName(module) : platform::BaseName(dir));
      if (name.empty()) return Error::New("cannot derive a binary name for Go main package " + Quote(dir));
      std::string chosen = name;
      // `a/tool`, `b/tool` and `c/tool-2` become `tool`, `tool-2` and `tool-2-2`: the third finds
      // its own name taken and gets a number as well.
      for (int n = 2; used.count(chosen) > 0; ++n) chosen = name + "-" + std::to_string(n);
      used.insert(chosen);
      builds.push_back(Build{chosen, chosen, dir == "." ? "." : "./" + dir});
    }
    return builds;
  }

 private:
  Error count() {
    if (++entries_ > kMaxWalkEntries) return Error::New("go release discovery exceeds 100000 filesystem entries");
    return Error();
  }

  Result<walkFrame> open(const std::string& dir) {
    Result<std::vector<platform::DirEntry>> entries = root_.ReadDir(dir);
    if (!entries.ok()) return entries.error();
    // Sorting makes the visiting order, and with it the first error reported, independent of the
    // order ReadDir returns.
    std::sort(entries->begin(), entries->end(),
              [](const platform::DirEntry& a, const platform::DirEntry& b) { return a.name < b.name; });
    return walkFrame{dir, std::move(*entries), 0};
  }

  Error readSource(const std::string& path) {
    Result<std::string> data = readBounded(root_, path);
    if (!data.ok()) return data.error();
    bytes_ += data->size();
    // The total is checked before parsing and includes files of directories that turn out to hold
    // no main package.
    if (bytes_ > kMaxSourceBytes) return Error::New("go release discovery exceeds 64 MiB of source");
    Result<GoFileFacts> facts = parseGoSource(*data);
    if (!facts.ok()) return Error::Wrap("parsing Go source " + Quote(path) + ": ", facts.error());
    dirs_[std::string(dirName(path))].push_back(source{path, std::move(*data), std::move(*facts), std::nullopt});
    return Error();
  }

  static Result<bool> matches(source& s, const BuildTarget& target) {
    // Read once and kept, since isCandidate and validate may each ask about the same file for
    // several targets.
    if (!s.constraint) {
      Result<Constraint> c = Constraint::FromSource(s.data);
      if (!c.ok()) return Error::Wrap("checking build constraints in " + Quote(s.name) + ": ", c.error());
      s.constraint = std::move(*c);
    }
    return fileMatches(platform::BaseName(s.name), *s.constraint, target);
  }

  static Result<bool> isCandidate(std::vector<source>& files) {
    for (source& s : files) {
      // Skipped before its constraint is read, so a malformed header in a directory without a main
      // function is not reported.
      if (s.facts.pkg != "main" || s.facts.mains < 1) continue;
      for (const BuildTarget& target : BuildTarget::releaseTargets()) {
        Result<bool> m = matches(s, target);
        if (!m.ok()) return m.error();
        if (*m) return true;
      }
    }
    return false;
  }

  static Error validate(const std::string& dir, std::vector<source>& files) {
    for (const BuildTarget& target : BuildTarget::releaseTargets()) {
      int mains = 0;
      for (source& s : files) {
        Result<bool> m = matches(s, target);
        if (!m.ok()) return m.error();
        // Files that do not build for this target are exempt from the checks below, so an
        // `ignore`-tagged file of another package does no harm.
        if (!*m) continue;
        if (s.facts.cgo) {
          return Error::New("go main package " + Quote(dir) +
                            " uses cgo; generated releases require CGO_ENABLED=0");
        }
        if (s.facts.pkg != "main") {
          return Error::New("go main package " + Quote(dir) + " has mixed package names for " + target.goos + "/" +
                            target.goarch);
        }
        if (s.facts.invalidMain) return Error::New("unsupported main signature in " + Quote(s.name));
        mains += s.facts.mains;
      }
      // Zero can occur too: if only `main_linux.go` holds the main function, the directory is a
      // candidate through linux, but darwin/amd64 counts 0 and fails.
      if (mains != 1) {
        return Error::New("go main package " + Quote(dir) + " has " + std::to_string(mains) + " main functions for " +
                          target.goos + "/" + target.goarch +
                          "; generated releases require exactly one for every target");
      }
    }
    return Error();
  }

  // Not owned; the root must outlive this object, as it does in Discover, where it is declared
  // first.
  const platform::RootFS& root_;
  uint64_t entries_ = 0;
  uint64_t bytes_ = 0;
  // Keyed by directory path relative to the root. The key order decides which of two equal names
  // stays plain and which is numbered.
  std::map<std::string, std::vector<source>> dirs_;
};

}  // namespace

std::string binaryName(std::string_view base) {
  std::string out;
  bool meaningful = false;
  // Moves by whole characters, so a multi-byte one becomes a single dash; `my.app` gives `my-app`.
  // Without an ASCII letter or digit the result is empty, which select reports as an error.
  for (size_t i = 0; i < base.size();) {
    platform::DecodedRune r = platform::DecodeRune(base.substr(i));
    char c = base[i];
    i += r.size;
    bool alnum = r.size == 1 && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'));
    if (alnum) {
      out += c;
      meaningful = true;
    } else if (r.size == 1 && (c == '-' || c == '_')) {
      out += c;
    } else {
      out += '-';
    }
  }
  return meaningful ? out : std::string();
}

Result<std::string> modulePath(std::string_view gomod) {
  std::string module;
  size_t p = 0;
  bool found = false;
  while (p < gomod.size() && !found) {
    size_t nl = gomod.find('\n', p);
    std::string_view line = gomod.substr(p, nl == std::string_view::npos ? std::string_view::npos : nl - p);
    p = nl == std::string_view::npos ? gomod.size() : nl + 1;
    std::vector<std::string_view> f = fields(line);
    // The first field must be exactly `module`, so a commented-out declaration, which starts with
    // `//`, is passed over.
    if (f.size() < 2 || f[0] != "module") continue;
    found = true;
    if (f[1][0] == '"') {
      if (f[1].size() < 2 || f[1].back() != '"' || !unquoteGoString(f[1], module)) {
        return Error::Wrap("invalid module name: ", Error::New("invalid syntax"));
      }
    } else {
      module = std::string(f[1]);
    }
  }
  if (module.empty()) return Error::New("go release discovery requires a module declaration in go.mod");
  size_t slash = module.rfind('/');
  if (slash != std::string::npos && isMajorVersionSuffix(std::string_view(module).substr(slash + 1))) {
    // `host/tool/v2` becomes `host/tool`, so a main package in the root is named `tool` and not
    // `v2`.
    module.resize(slash);
  }
  return module;
}

Result<std::vector<Build>> Discover(const std::string& projectDir) {
  Result<platform::RootFS> root = platform::RootFS::Open(projectDir);
  if (!root.ok()) return Error::Wrap("opening Go project: ", root.error());
  // Takes the same route as source files, so a go.mod that is a symlink or exceeds the size limit
  // is refused.
  Result<std::string> gomod = readBounded(*root, "go.mod");
  if (!gomod.ok()) return Error::Wrap("go release discovery requires a readable root go.mod: ", gomod.error());
  Result<std::string> module = modulePath(*gomod);
  if (!module.ok()) return module.error();
  discovery d(*root);
  if (Error err = d.walk()) return Error::Wrap("discovering Go main packages: ", err);
  return d.select(*module);
}

}  // namespace vestak::goproject
