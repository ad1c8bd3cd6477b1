/*
 * Checks the variable list and returns the first fault it meets, or an empty Error when there is
 * none. The count is tested before the entries; then each entry passes through name form, reserved
 * prefix, duplicates and value, in that order. The prefix and duplicate tests share one
 * upper-cased copy of the name, which makes both blind to letter case.
 */
#include "internal/config/validate_variables.hpp"

#include <string>
#include <unordered_set>

#include "internal/config/config.hpp"
#include "internal/config/validate_messages.hpp"
#include "internal/config/validate_text.hpp"
#include "internal/platform/quote.hpp"

namespace vestak::config {

using platform::Quote;

namespace {

constexpr size_t kMaxVariables = 500;
constexpr size_t kMaxValueBytes = 49152;

// ^[A-Za-z_][A-Za-z0-9_]*$
bool isVariableName(std::string_view name) {
  if (name.empty()) return false;
  unsigned char first = static_cast<unsigned char>(name[0]);
  if (!isASCIILetter(first) && first != '_') return false;
  // The first byte is known not to be a digit here, so "A1" passes while "1A" has already failed.
  return allBytes(name, [](unsigned char c) { return isASCIILetter(c) || isASCIIDigit(c) || c == '_'; });
}

}  // namespace

Error ValidateVariables(const Config& cfg) {
  const auto& vars = cfg.Variables;
  if (vars.size() > kMaxVariables) {
    return Error::New("variables: " + std::to_string(vars.size()) + " entries exceed the maximum of " +
                      std::to_string(kMaxVariables));
  }
  std::unordered_set<std::string> seen;
  for (size_t i = 0; i < vars.size(); ++i) {
    const auto& v = vars[i];
    const std::string at = indexedLabel("variable", i) + ": ";
    if (!isVariableName(v.Name)) {
      return Error::New(at + "name " + Quote(v.Name) + " must match [A-Za-z_][A-Za-z0-9_]*");
    }
    std::string upper = asciiUpper(v.Name);
    if (upper.starts_with("GITHUB_")) {
      return Error::New(at + "name " + Quote(v.Name) + " must not start with GITHUB_ (case-insensitive)");
    }
    // With "Region" already seen, "REGION" gives the same key and is refused. The message quotes
    // the name as written, since `upper` has been moved from.
    if (!seen.insert(std::move(upper)).second) {
      return Error::New(at + "duplicate variable name " + Quote(v.Name) + " (case-insensitive)");
    }
    // An absent value is an error, but a present empty one passes.
    if (!v.Value) return Error::New(at + "value is required");
    if (v.Value->size() > kMaxValueBytes) {
      return Error::New(at + "value exceeds the maximum of " + std::to_string(kMaxValueBytes) + " bytes");
    }
  }
  return Error();
}

}  // namespace vestak::config
