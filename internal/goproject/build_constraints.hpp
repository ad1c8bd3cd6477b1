#pragma once
// Go build constraints: whether a file is built for one release target,
// judged by its name's operating-system and architecture suffixes and by
// the `//go:build` (or older `// +build`) lines of its header.

#include <string>
#include <string_view>
#include <vector>

#include "internal/platform/error.hpp"

namespace vestak::goproject {

/// One release target with the tags a build for it satisfies.
struct BuildTarget {
  std::string goos;
  std::string goarch;

  /// linux/amd64, linux/arm64, darwin/amd64, darwin/arm64, in this order.
  static const std::vector<BuildTarget>& releaseTargets();

  /// Whether `tag` holds for this target: its operating system and
  /// architecture, "unix", the compiler "gc", the tool tag ("amd64.v1",
  /// "arm64.v8.0") and the release tags "go1.1" up to the newest known
  /// release. cgo is off and there are no extra tags.
  bool matchTag(std::string_view tag) const;
};

/// The newest Go release whose "go1.N" tag holds.
inline constexpr int kNewestGoMinor = 25;

/// Whether the file name's suffixes (`_linux`, `_arm64`, `_darwin_amd64`
/// before ".go" or "_test.go") admit the target.
bool matchFileName(std::string_view base, const BuildTarget& target);

/// The constraint of a file's header: the `//go:build` expression, or
/// failing that the `// +build` lines. An empty one admits every target.
class Constraint {
 public:
  /// Reads the header of Go source text. Two `//go:build` lines, or one
  /// that does not parse, are errors.
  static Result<Constraint> FromSource(std::string_view src);
  /// Parses one `//go:build` expression (the text after the prefix).
  static Result<Constraint> ParseExpression(std::string_view expr);

  bool matches(const BuildTarget& target) const;

  /// One step of an expression in postfix order.
  struct Node {
    enum Kind { Tag, Not, And, Or } kind;
    std::string tag;
  };

 private:
  // Expressions in postfix order, every one of which must hold (the
  // `// +build` lines are several). None: always true.
  std::vector<std::vector<Node>> all_;
};

/// Both the name and the header admit the target.
bool fileMatches(std::string_view base, const Constraint& c, const BuildTarget& target);

}  // namespace vestak::goproject
