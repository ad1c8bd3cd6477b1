#pragma once
// The YAML scalar emitter of the configuration writer: one text as one YAML
// string scalar, plain, single-quoted or double-quoted, that reads back as
// exactly that text. No line-width limit; printable characters, non-ASCII
// ones included, are written as themselves.

#include <string>
#include <string_view>

#include "internal/platform/error.hpp"

namespace vestak::config {

/// The style a caller asks for. A plain request still ends in quotes when
/// plain text would read back as something else.
enum class ScalarStyle { kPlain, kDoubleQuoted };

/// The text as a YAML string scalar in the requested style, without a line
/// end. Fails with "encoding YAML scalar: ..." for text that is not valid
/// UTF-8.
Result<std::string> EncodeYAMLScalar(std::string_view text, ScalarStyle requested);

/// The text as a YAML value: double-quoted when it holds a line break or one
/// of the characters {}[]#&*!|>%@'"` , otherwise as a plain request.
Result<std::string> YAMLValue(std::string_view text);

/// The text as a double-quoted YAML scalar.
Result<std::string> YAMLQuoted(std::string_view text);

}  // namespace vestak::config
