/*
 * Checks that a Jekyll site's Gemfile and Gemfile.lock agree with each other and with the one
 * Jekyll version supported here. validateJekyllSource reads the configuration and both gem files,
 * builds a map of locked gems from the lock file, and tests the remaining rules against that map,
 * so it has to be complete before the dependency and Gemfile loops run. For the jekyll line in the
 * Gemfile it hands the rest of the line to validateJekyllRequirements, which compares each version
 * requirement with the pinned version. The first failure ends the check.
 */
#include "internal/pages/jekyll_source.hpp"

#include <charconv>
#include <map>
#include <vector>

#include <re2/re2.h>

#include "internal/files/rooted_files.hpp"
#include "internal/pages/pages_preparation.hpp"
#include "internal/platform/quote.hpp"
#include "internal/platform/text.hpp"
#include "internal/yaml/decode.hpp"
#include "internal/yaml/node.hpp"

namespace vestak::pages {

using platform::Quote;

namespace {

// Has to name the same version as kPinnedJekyll; the lock check compares with that constant, and
// its message spells the version out too.
const std::vector<int64_t> kPinnedParts = {4, 4, 1};

// -1, 0 or 1 as `a` is below, equal to or above `b`, both padded with zeros.
int compareParts(std::vector<int64_t> a, std::vector<int64_t> b) {
  // Padding to at least three parts makes 4.4 equal to 4.4.0, and so below 4.4.1.
  size_t n = std::max<size_t>({3, a.size(), b.size()});
  a.resize(n, 0);
  b.resize(n, 0);
  for (size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}

Error checkRequirement(const std::string& requirement) {
  // Takes an optional operator and a purely numeric version. A prerelease such as "4.4.1.beta" is
  // refused as unsupported.
  static const RE2 one(R"re(^(=|!=|~>|>=|<=|>|<)?\s*([0-9]+(?:\.[0-9]+)*)$)re");
  std::string op, version;
  if (!RE2::FullMatch(requirement, one, &op, &version)) {
    return Error::New("unsupported jekyll version requirement " + Quote(requirement) + " in Gemfile");
  }
  std::vector<int64_t> parts;
  for (std::string_view part : platform::Split(version, ".")) {
    int64_t value = 0;
    auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    // The pattern admits digits only, so what fails here is a number too large for 64 bits, which
    // from_chars reports rather than wrapping.
    if (ec != std::errc() || end != part.data() + part.size()) {
      return Error::Wrap("invalid jekyll version requirement " + Quote(requirement) + " in Gemfile: ",
                         Error::New("version part " + Quote(part) + " is out of range"));
    }
    parts.push_back(value);
  }
  // The pinned version is the left side, so a positive result means it lies above the required
  // one: "> 4.3" gives 1 and is admitted.
  int cmp = compareParts(kPinnedParts, parts);
  bool admits = false;
  if (op.empty() || op == "=") {
    admits = cmp == 0;
  } else if (op == "!=") {
    admits = cmp != 0;
  } else if (op == ">") {
    admits = cmp > 0;
  } else if (op == ">=") {
    admits = cmp >= 0;
  } else if (op == "<") {
    admits = cmp < 0;
  } else if (op == "<=") {
    admits = cmp <= 0;
  } else if (op == "~>") {
    // The last part may grow and the parts before it have to match. "~> 4.3" compares only the
    // leading 4 and admits 4.4.1, while "~> 4.3.0" compares 4.3 with 4.4 and refuses it. A single
    // part, as in "~> 4", is still compared.
    size_t prefix = std::max<size_t>(1, parts.size() - 1);
    std::vector<int64_t> pinned = kPinnedParts;
    // A requirement may have more parts than the pinned version; without the padding std::equal
    // would read past its end.
    pinned.resize(std::max(pinned.size(), parts.size()), 0);
    admits = cmp >= 0 && std::equal(parts.begin(), parts.begin() + prefix, pinned.begin());
  }
  if (!admits) {
    return Error::New("jekyll version requirement " + Quote(requirement) +
                      " in Gemfile does not allow pinned version " + std::string(kPinnedJekyll));
  }
  return Error();
}

}  // namespace

// `rest` is what follows the gem name on its line. Having no requirement is accepted; with
// several, the pinned version has to meet each one.
Error validateJekyllRequirements(std::string_view rest) {
  // Matches a line that ends in a comma or backslash, with or without a comment after it. Quoted
  // strings are consumed whole, so a comma inside one does not count as a continuation.
  static const RE2 continued(R"re(^(?:[^'"#]|"(?:\\.|[^"\\])*"|'(?:\\.|[^'\\])*')*[,\\]\s*(?:#.*)?$)re");
  static const RE2 nextRequirement(R"re(^\s*,\s*(?:"([^"]*)"|'([^']*)'))re");
  if (RE2::FullMatch(rest, continued))
    return Error::New("jekyll version requirements in Gemfile must be on a single line");
  re2::StringPiece remaining(rest.data(), rest.size());
  std::string doubleQuoted, singleQuoted;
  // Consumes requirements from the front and stops at the first argument that is not a quoted
  // string, such as "require: false".
  while (RE2::Consume(&remaining, nextRequirement, &doubleQuoted, &singleQuoted)) {
    // Only one of the two groups can match, depending on the quote character, and the other is
    // empty.
    std::string requirement(platform::Trim(doubleQuoted.empty() ? singleQuoted : doubleQuoted));
    if (Error err = checkRequirement(requirement)) return err;
    doubleQuoted.clear();
    singleQuoted.clear();
  }
  return Error();
}

Error validateJekyllSource(const platform::RootFS& root, const std::string& source) {
  Result<std::string> config = pagesReadFile(root, pagesJoin(source, "_config.yml"));
  if (!config.ok()) return config.error();
  Result<yaml::Document> doc = yaml::Parse(*config);
  if (!doc.ok()) return Error::Wrap("reading jekyll config: ", doc.error());
  const yaml::Node& top = doc->Root().Resolved();
  // A null root, as in a configuration without content, is allowed.
  if (!top.IsMapping() && !top.IsNull()) {
    return Error::Wrap("reading jekyll config: ", Error::New("_config.yml is not a mapping"));
  }
  if (top.IsMapping()) {
    // The keys themselves are not used; only a failure to map them matters.
    Result<std::map<std::string, const yaml::Node*>> keys = yaml::MapByKey(top);
    if (!keys.ok()) return Error::Wrap("reading jekyll config: ", keys.error());
  }
  Result<std::string> gemfile = pagesReadFile(root, pagesJoin(source, "Gemfile"));
  if (!gemfile.ok()) return gemfile.error();
  Result<std::string> lock = pagesReadFile(root, pagesJoin(source, "Gemfile.lock"));
  if (!lock.ok()) return lock.error();

  // Indentation tells the levels of the lock file apart: four spaces introduce a locked gem with
  // its version, six a dependency of the gem above it. The name may not start with a space, so the
  // six-space lines do not match here.
  static const RE2 lockedGem(R"re((?m)^    ([A-Za-z0-9_.-]+) \(([^)]+)\)$)re");
  static const RE2 dependencyLine(R"re((?m)^      ([A-Za-z0-9_.-]+)(?: \([^\n]+\))?$)re");
  static const RE2 pinnedRevision(R"re((?m)^  revision: [a-f0-9]{40}$)re");
  static const RE2 gemLine(R"re((?m)^\s*gem\s+['"]([^'"]+)['"]([^\r\n]*))re");

  std::map<std::string, std::string> locked;
  {
    re2::StringPiece input(*lock);
    std::string name, version;
    while (RE2::FindAndConsume(&input, lockedGem, &name, &version)) locked[name] = version;
  }
  auto jekyll = locked.find("jekyll");
  if (jekyll == locked.end() || jekyll->second != kPinnedJekyll) {
    return Error::New("jekyll must be locked to 4.4.1 in Gemfile.lock");
  }
  {
    re2::StringPiece input(*lock);
    std::string name;
    // A gem may be listed as a dependency before its own entry appears, which is why this is a
    // second pass over the lock file.
    while (RE2::FindAndConsume(&input, dependencyLine, &name)) {
      if (!locked.count(name)) return Error::New("missing transitive dependency " + Quote(name) + " in Gemfile.lock");
    }
  }
  // Sections of the lock file are separated by blank lines. Those that begin with neither GIT nor
  // PATH need no source check here.
  for (std::string_view section : platform::Split(*lock, "\n\n")) {
    if (section.starts_with("GIT\n")) {
      if (!RE2::PartialMatch(re2::StringPiece(section.data(), section.size()), pinnedRevision)) {
        return Error::New("git dependencies in Gemfile.lock require a pinned commit");
      }
    } else if (section.starts_with("PATH\n")) {
      for (std::string_view line : platform::Split(section, "\n")) {
        if (!line.starts_with("  remote: ")) continue;
        // Ten is the length of "  remote: ".
        std::string remote(line.substr(10));
        std::string clean = files::cleanPath(remote);
        // The cleaned form exposes a path that climbs out in the middle: "a/../../b" becomes
        // "../b" and is refused.
        if (remote.starts_with('/') || remote == ".." || clean == ".." || clean.starts_with("../")) {
          return Error::New("path dependency in Gemfile.lock must stay inside the site source");
        }
        // Opened only to find out whether the directory can be reached below the root; the handle
        // is not used further.
        Result<platform::RootFS> dir = root.OpenRoot(pagesJoin(source, clean));
        if (!dir.ok()) return Error::New("path dependency " + Quote(remote) + " in Gemfile.lock is missing");
      }
    }
  }
  bool declared = false;
  {
    re2::StringPiece input(*gemfile);
    std::string name, rest;
    while (RE2::FindAndConsume(&input, gemLine, &name, &rest)) {
      if (name == "jekyll") {
        declared = true;
        if (Error err = validateJekyllRequirements(rest)) return err;
      }
      // Applies to jekyll as well as to the other gems the Gemfile names.
      if (!locked.count(name))
        return Error::New("dependency " + Quote(name) + " from Gemfile is missing from Gemfile.lock");
    }
  }
  // The leading line feed requires DEPENDENCIES to be a line of its own after earlier content.
  if (!declared || lock->find("\nDEPENDENCIES\n") == std::string::npos) {
    return Error::New("jekyll must be declared in Gemfile and Gemfile.lock must contain dependencies");
  }
  // The pass over dependency lines sees only what the lock file lists. These gems are asked for by
  // name, so a jekyll entry with its dependencies left out does not pass.
  for (const char* gem : {"jekyll-sass-converter", "jekyll-watch", "kramdown", "liquid", "rouge"}) {
    if (!locked.count(gem)) return Error::New("missing jekyll dependency " + Quote(gem) + " in Gemfile.lock");
  }
  return Error();
}

}  // namespace vestak::pages
