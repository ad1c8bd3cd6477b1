#pragma once
// The message builders every configuration check shares: unrecognised keys,
// enumerations and member lists. Each returns an empty Error when there is
// nothing to report.

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "internal/config/validate_text.hpp"
#include "internal/platform/error.hpp"

namespace vestak::config {

/// "unrecognised <section> setting <key> in config; valid settings: <list>"
/// naming the first unrecognised key in byte order and the valid keys
/// joined by ", " in the order given. No unrecognised keys: no error.
Error unrecognisedSettingError(std::string_view section, std::vector<std::string> unrecognised,
                               const std::vector<std::string>& valid);

/// The keys of a catch-all map (any map whose elements have `first`).
template <class Map>
std::vector<std::string> mapKeys(const Map& extra) {
  std::vector<std::string> keys;
  keys.reserve(extra.size());
  for (const auto& kv : extra) keys.emplace_back(kv.first);
  return keys;
}

/// unrecognisedSettingError over a record's catch-all map.
template <class Map>
Error unrecognisedSettings(std::string_view section, const Map& extra,
                           const std::vector<std::string>& valid) {
  if (extra.empty()) return Error();
  return unrecognisedSettingError(section, mapKeys(extra), valid);
}

/// The YAML keys of a field table, sorted by byte order.
template <class Fields>
std::vector<std::string> settingNames(const Fields& fields) {
  std::vector<std::string> names;
  names.reserve(fields.size());
  for (const auto& f : fields) names.emplace_back(f.YAMLKey);
  std::sort(names.begin(), names.end());
  return names;
}

/// The allowed values in the form an enumeration message lists them:
/// `"a" or "b"`, or `"a", "b", or "c"`.
std::string quotedAlternatives(const std::vector<std::string>& allowed);

/// An absent value passes, and so does one equal to an allowed value;
/// otherwise "invalid <field> <value>; must be <alternatives>".
Error validateEnum(std::string_view field, const std::optional<std::string>& value,
                   const std::vector<std::string>& allowed);

/// Every member must be allowed ("<field>[i]: unrecognised <noun> <m>;
/// valid <noun>s: a, b") and appear once ("<field>[i]: duplicate <noun> <m>").
Error validateMembers(std::string_view field, std::string_view noun,
                      const std::vector<std::string>& values,
                      const std::vector<std::string>& allowed);

/// "<label>[i]", naming the i-th element of a list.
std::string indexedLabel(std::string_view label, size_t i);

/// Joins texts with a separator.
std::string joinTexts(const std::vector<std::string>& items, std::string_view sep);

}  // namespace vestak::config
