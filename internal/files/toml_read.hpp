#pragma once
// The one TOML reader of files that belong to the user (`pyproject.toml`,
// `.codex/config.toml`). The TOML library recurses once per key part and
// per nested value, so a file of a few thousand dotted key parts would
// overflow the stack inside it: the text is measured first and refused
// when its keys and values nest deeper than a bound.

#include <string_view>

#include <toml++/toml.h>

#include "internal/platform/error.hpp"

namespace vestak::files {

/// The deepest a TOML document may nest: table header parts, dotted key
/// parts, arrays and inline tables counted together, the root table at 0.
inline constexpr size_t kTOMLDepthLimit = 128;

/// How deep `text` nests, as counted for kTOMLDepthLimit, measured without
/// parsing it (text that is not TOML gives some number; the parser judges
/// it). Stops counting once past `stopAt`.
size_t tomlNestingDepth(std::string_view text, size_t stopAt = kTOMLDepthLimit);

/// Parses `text` as one TOML document. Deeper than kTOMLDepthLimit fails
/// with "TOML nesting exceeds 128 levels"; the parser's description of a
/// syntax error otherwise.
Result<toml::table> readTOMLDocument(std::string_view text);

}  // namespace vestak::files
