#pragma once
// The one way an answer's JSON text becomes a value: the whole text must be
// one JSON value, nested no deeper than a bound, checked before any tree is
// built, so that a hostile answer can neither exhaust the stack nor the
// memory of a deep copy.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "internal/platform/error.hpp"

namespace vestak::gh {

/// The deepest nesting an answer may have: arrays and objects inside each
/// other, the outermost one at level 1.
inline constexpr int kMaxJSONDepth = 512;

/// The answer nests deeper than kMaxJSONDepth.
class ErrJSONNesting : public ErrorNode {
 public:
  std::string Message() const override;
};

/// Parses `text`. Fails with "invalid JSON" when it is not one JSON value
/// and with "nesting deeper than 512 levels" when it nests deeper than
/// kMaxJSONDepth; in neither case is a tree built.
Result<nlohmann::json> DecodeJSON(std::string_view text);

}  // namespace vestak::gh
