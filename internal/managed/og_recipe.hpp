#pragma once
// The Open Graph recipe `just/og.just`: the generator's arguments from
// `.vestak.yml` and the repository, one shell-quoted argument per line.

#include <string>
#include <string_view>
#include <vector>

#include "internal/config/config.hpp"
#include "internal/platform/error.hpp"

namespace vestak::managed {

/// One generator argument; a bare one is written without a value.
struct ogArg {
  std::string flag;
  std::string value;
  bool bare = false;

  bool operator==(const ogArg&) const = default;
};

/// The Pages stylesheet the image takes its colours from: named whenever
/// Pages is enabled (the starter creates it), else only when a regular
/// file stands there below `root`; "" otherwise.
Result<std::string> resolveOGStyleCSS(const config::Config* cfg, const std::string& root);

/// The arguments in their fixed order.
std::vector<ogArg> buildOGArgs(const config::Config* cfg, const std::string& owner, const std::string& repo,
                               const std::string& styleCSS, const std::string& host = "");

/// One line per argument; a value holding NUL, CR or LF is refused.
Result<std::vector<std::string>> formatOGArgs(const std::vector<ogArg>& args);

/// The footer address: `pages.cname`, `repository.homepage` or the
/// repository's address on its GitHub host (empty: github.com), each
/// without its scheme.
std::string resolveOGFooter(const config::Config* cfg, const std::string& owner, const std::string& repo,
                            const std::string& host = "");

/// Trimmed, one leading "https://" then one "http://" removed, trailing
/// slashes removed.
std::string trimURLScheme(std::string_view text);

/// A single-quoted shell word in which no two opening braces stand side
/// by side, so that Just never reads an interpolation.
std::string shellQuoteJustArg(std::string_view text);

}  // namespace vestak::managed
