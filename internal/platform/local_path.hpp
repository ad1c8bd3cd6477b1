#pragma once
// The one check of a slash path that must name a file below a root: not
// empty, not absolute, no empty, "." or ".." element, and whatever else
// the caller's options refuse.

#include <string_view>

namespace vestak::platform {

/// Which control characters a path may hold.
enum class ControlRule {
  kAllow,
  kRefuseASCII,  // the bytes 0x00-0x1F and DEL
  kRefuseAll,    // those and the decoded C1 range U+0080-U+009F
};

struct LocalPathOptions {
  /// Bytes the path must not hold anywhere (a backslash, a drive colon).
  std::string_view refusedBytes = {};
  /// The control characters refused.
  ControlRule controls = ControlRule::kAllow;
  /// Refuse text that is not valid UTF-8.
  bool requireUTF8 = false;
};

/// The first rule a path breaks, in the order the rules are checked.
enum class LocalPathFault {
  kNone,
  kEmptyOrAbsolute,  // "" or a leading "/"
  kRefusedByte,      // a byte of `refusedBytes`
  kBadElement,       // an empty, "." or ".." element (a trailing "/" too)
  kControl,          // a control character `controls` refuses
  kInvalidUTF8,      // with `requireUTF8`
};

/// Which rule `path` breaks first; kNone for a local path.
LocalPathFault CheckLocalPath(std::string_view path, const LocalPathOptions& options = {});

/// Whether an element of the slash path `path` is ".git" in any letter
/// case (case-insensitive file systems map ".GIT" onto ".git").
bool NamesGitDirectory(std::string_view path);

}  // namespace vestak::platform
