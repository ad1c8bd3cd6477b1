#pragma once
// Decoding a YAML mapping into a settings record by its field table. A key
// names a field exactly; a missing key or a null value leaves an optional
// field absent, any other value declares it (false, 0, "" and [] included).
// Keys that name no field go into the record's catch-all, or are dropped by
// records without one. A key written twice fails, and so does a value that
// cannot become its field.

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "internal/model/field_table.hpp"
#include "internal/platform/error.hpp"
#include "internal/yaml/decode.hpp"
#include "internal/yaml/node.hpp"

namespace vestak::model {

template <SettingsRecord R>
Error DecodeInto(const yaml::Node& node, R& out, const std::string& path);

namespace detail {

std::string joinPath(const std::string& path, std::string_view key);
std::string indexPath(const std::string& path, size_t index);

Error decodeField(const yaml::Node& value, std::optional<std::string>& field, const std::string& path);
Error decodeField(const yaml::Node& value, std::optional<bool>& field, const std::string& path);
Error decodeField(const yaml::Node& value, std::optional<int64_t>& field, const std::string& path);
Error decodeField(const yaml::Node& value, std::optional<std::vector<std::string>>& field, const std::string& path);
Error decodeField(const yaml::Node& value, std::optional<std::map<std::string, std::string>>& field,
                  const std::string& path);
Error decodeField(const yaml::Node& value, std::string& field, const std::string& path);

template <SettingsRecord X>
Error decodeField(const yaml::Node& value, std::optional<X>& field, const std::string& path) {
  if (value.IsNull()) {
    field.reset();
    return Error();
  }
  X x{};
  if (Error err = DecodeInto(value, x, path)) return err;
  field = std::move(x);
  return Error();
}

template <SettingsRecord X>
Error decodeField(const yaml::Node& value, std::vector<X>& field, const std::string& path) {
  field.clear();
  if (value.IsNull()) return Error();
  const yaml::Node& seq = value.Resolved();
  if (!seq.IsSequence()) return yaml::MismatchError(value, path, "sequence");
  field.reserve(seq.Children().size());
  for (size_t i = 0; i < seq.Children().size(); ++i) {
    X x{};
    if (Error err = DecodeInto(*seq.Children()[i], x, indexPath(path, i))) return err;
    field.push_back(std::move(x));
  }
  return Error();
}

template <SettingsRecord X>
Error decodeField(const yaml::Node& value, std::optional<std::vector<X>>& field, const std::string& path) {
  if (value.IsNull()) {
    field.reset();
    return Error();
  }
  std::vector<X> list;
  if (Error err = decodeField(value, list, path)) return err;
  field = std::move(list);
  return Error();
}

}  // namespace detail

/// Decodes a mapping (or null, read as an empty record) into a fresh
/// record that then replaces `out`. `path` is the dotted key path named in
/// failures ("repository", "ruleset.bypass_actors[0]").
template <SettingsRecord R>
Error DecodeInto(const yaml::Node& node, R& out, const std::string& path) {
  R fresh{};
  if (!node.IsNull()) {
    const yaml::Node& mapping = node.Resolved();
    if (!mapping.IsMapping()) return yaml::MismatchError(node, path, "mapping");
    auto pairs = yaml::MappingPairs(mapping);
    if (!pairs.ok()) return pairs.error();
    for (const yaml::Pair& pair : *pairs) {
      const std::string key = yaml::KeyText(*pair.Key);
      bool matched = false;
      Error err;
      ForEachFieldDef<R>([&](const auto& def) {
        if (matched || def.Key != key) return;
        matched = true;
        err = detail::decodeField(*pair.Value, fresh.*(def.Member), detail::joinPath(path, key));
      });
      if (err) return err;
      if (!matched) {
        if constexpr (RecordTraits<R>::kCatchAll) {
          auto value = yaml::DecodeValue(*pair.Value);
          if (!value.ok()) return value.error();
          fresh.Extra[key] = std::move(*value);
        }
      }
    }
    if constexpr (requires { RecordTraits<R>::AfterDecode(mapping, fresh); }) {
      if (Error err = RecordTraits<R>::AfterDecode(mapping, fresh)) return err;
    }
  }
  out = std::move(fresh);
  return Error();
}

/// Decode as a value.
template <SettingsRecord R>
Result<R> Decode(const yaml::Node& node, const std::string& path = {}) {
  R out{};
  if (Error err = DecodeInto(node, out, path)) return err;
  return out;
}

}  // namespace vestak::model
