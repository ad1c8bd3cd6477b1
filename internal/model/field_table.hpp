#pragma once
// Field tables: every settings record kind describes its fields once, as a
// static list of {configuration key, position, member}. Nothing in a table
// points into a record; values are read from the record handed in.
//
//   for (const auto& f : model::RepositorySettingFields(&repo)) {
//     if (!f.Set) continue;
//     if (const auto* text = f.TextValue(repo)) ... // std::optional<std::string>
//   }
//
// A record kind R takes part by a specialisation of RecordTraits<R> with
//   static constexpr bool kCatchAll;      // has a last field `Extra`
//   static constexpr auto Fields();       // tuple of FieldDef, in field order
// and optionally
//   static Error AfterDecode(const yaml::Node& mapping, R& out);

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "internal/output/section.hpp"
#include "internal/yaml/value.hpp"

namespace vestak::yaml {
class Node;
}  // namespace vestak::yaml

namespace vestak::model {

/// The catch-all of a record: every key of its mapping that names no field,
/// with its decoded value, sorted by key.
using Extras = std::map<std::string, yaml::Value>;

template <class R>
struct RecordTraits;

/// A record kind with a field table.
template <class R>
concept SettingsRecord = requires { RecordTraits<R>::Fields(); };

/// One static field description: configuration key (empty for fields that
/// are no key, such as internal ones), position among all fields of the
/// record (counted from 0, unlisted fields included), the member and the
/// report section its rows are filed under.
template <class R, class T>
struct FieldDef {
  using Record = R;
  using Type = T;
  std::string_view Key;
  int Index;
  T R::*Member;
  output::Section Section = output::Section::Settings;

  /// The same field, reported under `section`.
  constexpr FieldDef In(output::Section section) const {
    FieldDef def = *this;
    def.Section = section;
    return def;
  }
};

template <class R, class T>
constexpr FieldDef<R, T> Def(std::string_view key, int index, T R::*member) {
  return FieldDef<R, T>{key, index, member};
}

/// Calls f(def) for every FieldDef of R, in field order.
template <SettingsRecord R, class F>
void ForEachFieldDef(F&& f) {
  std::apply([&](const auto&... defs) { (f(defs), ...); }, RecordTraits<R>::Fields());
}

/// The report section of the field whose configuration key is `key`;
/// Settings for a key that names no field.
template <SettingsRecord R>
output::Section ReportSection(std::string_view key) {
  output::Section section = output::Section::Settings;
  ForEachFieldDef<R>([&](const auto& def) {
    if (!def.Key.empty() && def.Key == key) section = def.Section;
  });
  return section;
}

template <class T>
struct IsOptionalT : std::false_type {};
template <class T>
struct IsOptionalT<std::optional<T>> : std::true_type {};

/// The operations of a field that holds a nested record or a list of
/// records (its value stays in the record).
template <class R>
struct NestedMember {
  std::function<bool(const R&)> IsSet;
  std::function<void(const R& from, R& to)> Copy;
  std::function<bool(const R&, const R&)> Equal;
  std::function<void(R&)> Clear;
};

/// The typed member a row stands for.
template <class R>
using FieldMember = std::variant<std::optional<std::string> R::*,                         // optional text
                                 std::optional<bool> R::*,                                // optional flag
                                 std::optional<int64_t> R::*,                             // optional integer
                                 std::optional<std::vector<std::string>> R::*,            // optional list of texts
                                 std::optional<std::map<std::string, std::string>> R::*,  // optional text map
                                 std::string R::*,                                        // plain text
                                 NestedMember<R>>;                                        // nested record(s)

/// One row of a field table.
template <class R>
struct SettingField {
  std::string YAMLKey;  // the configuration key
  int Index = 0;        // position among all fields of R (Extra counted)
  /// True when a record was given and this optional field is present in
  /// it; always false for plain (non-optional) fields.
  bool Set = false;
  /// Which member of R this row describes.
  FieldMember<R> Member;

  /// The field of `r` when it has type T, else nullptr.
  template <class T>
  const T* Get(const R& r) const {
    if (auto* m = std::get_if<T R::*>(&Member)) return &(r.**m);
    return nullptr;
  }
  template <class T>
  T* GetMutable(R& r) const {
    if (auto* m = std::get_if<T R::*>(&Member)) return &(r.**m);
    return nullptr;
  }
  const std::optional<std::string>* TextValue(const R& r) const { return Get<std::optional<std::string>>(r); }
  const std::optional<bool>* FlagValue(const R& r) const { return Get<std::optional<bool>>(r); }
  const std::optional<int64_t>* IntValue(const R& r) const { return Get<std::optional<int64_t>>(r); }
  const std::optional<std::vector<std::string>>* TextListValue(const R& r) const {
    return Get<std::optional<std::vector<std::string>>>(r);
  }
  const std::optional<std::map<std::string, std::string>>* TextMapValue(const R& r) const {
    return Get<std::optional<std::map<std::string, std::string>>>(r);
  }
  const std::string* PlainTextValue(const R& r) const { return Get<std::string>(r); }
  bool IsNested() const { return std::holds_alternative<NestedMember<R>>(Member); }

  /// Whether the field is optional and present in `r`.
  bool IsSetIn(const R& r) const {
    return std::visit(
        [&](const auto& m) -> bool {
          using M = std::decay_t<decltype(m)>;
          if constexpr (std::is_same_v<M, NestedMember<R>>) {
            return m.IsSet(r);
          } else if constexpr (std::is_same_v<M, std::string R::*>) {
            return false;
          } else {
            return (r.*m).has_value();
          }
        },
        Member);
  }
  /// Copies this field from one record into another.
  void CopyTo(const R& from, R& to) const {
    std::visit(
        [&](const auto& m) {
          using M = std::decay_t<decltype(m)>;
          if constexpr (std::is_same_v<M, NestedMember<R>>) {
            m.Copy(from, to);
          } else {
            to.*m = from.*m;
          }
        },
        Member);
  }
  /// Whether the field holds the same value (absent equal only to absent).
  bool Equal(const R& a, const R& b) const {
    return std::visit(
        [&](const auto& m) -> bool {
          using M = std::decay_t<decltype(m)>;
          if constexpr (std::is_same_v<M, NestedMember<R>>) {
            return m.Equal(a, b);
          } else {
            return a.*m == b.*m;
          }
        },
        Member);
  }
  /// Makes the field absent (plain texts become empty).
  void Clear(R& r) const {
    std::visit(
        [&](const auto& m) {
          using M = std::decay_t<decltype(m)>;
          if constexpr (std::is_same_v<M, NestedMember<R>>) {
            m.Clear(r);
          } else {
            r.*m = {};
          }
        },
        Member);
  }
};

namespace detail {

template <class R, class T>
FieldMember<R> memberOf(T R::*m) {
  if constexpr (std::is_constructible_v<FieldMember<R>, T R::*> &&
                !std::is_same_v<T, NestedMember<R>>) {
    return FieldMember<R>(m);
  } else {
    NestedMember<R> n;
    n.IsSet = [m](const R& r) {
      if constexpr (IsOptionalT<T>::value) {
        return (r.*m).has_value();
      } else {
        return false;
      }
    };
    n.Copy = [m](const R& from, R& to) { to.*m = from.*m; };
    n.Equal = [m](const R& a, const R& b) { return a.*m == b.*m; };
    n.Clear = [m](R& r) { r.*m = T{}; };
    return FieldMember<R>(std::move(n));
  }
}

}  // namespace detail

/// The field table of record kind R: one row per configuration key in
/// field order (unlisted fields skipped). With a record, `Set` tells which
/// optional fields are present in it; without (nullptr), nothing is set.
template <SettingsRecord R>
std::vector<SettingField<R>> settingFields(const R* record) {
  std::vector<SettingField<R>> rows;
  rows.reserve(std::tuple_size_v<decltype(RecordTraits<R>::Fields())>);
  ForEachFieldDef<R>([&](const auto& def) {
    if (def.Key.empty()) return;
    SettingField<R> row;
    row.YAMLKey = std::string(def.Key);
    row.Index = def.Index;
    row.Member = detail::memberOf<R>(def.Member);
    if (record) row.Set = row.IsSetIn(*record);
    rows.push_back(std::move(row));
  });
  return rows;
}

/// The configuration keys of record kind R, sorted ascending by byte value.
template <SettingsRecord R>
std::vector<std::string> yamlKeys() {
  std::vector<std::string> keys;
  ForEachFieldDef<R>([&](const auto& def) {
    if (!def.Key.empty()) keys.emplace_back(def.Key);
  });
  std::sort(keys.begin(), keys.end());
  return keys;
}

/// The same list, built once on first use and shared afterwards; safe to
/// call from any static initialiser and any thread.
template <SettingsRecord R>
const std::vector<std::string>& sortedYAMLKeys() {
  static const std::vector<std::string> keys = yamlKeys<R>();
  return keys;
}

}  // namespace vestak::model
