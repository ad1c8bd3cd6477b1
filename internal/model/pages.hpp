#pragma once
// The `pages` section: the GitHub Pages site and its table of links.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "internal/model/field_table.hpp"
#include "internal/platform/error.hpp"

namespace vestak::model {

struct PagesSettings {
  std::optional<bool> Enabled;  // enabled
  std::optional<std::string> Generator;  // generator
  std::optional<std::string> Path;  // path
  std::optional<std::string> Branch;  // branch
  std::optional<std::string> CNAME;  // cname
  std::optional<std::map<std::string, std::string>> Links;  // links
  Extras Extra;  // catch-all
  /// The keys of `links` in the order the file wrote them (internal: no
  /// configuration key, empty for records not read from a file, not kept
  /// in step with later changes to Links).
  std::vector<std::string> linksOrder;

  bool operator==(const PagesSettings&) const = default;
};

template <>
struct RecordTraits<PagesSettings> {
  static constexpr bool kCatchAll = true;
  static constexpr auto Fields() {
    using R = PagesSettings;
    return std::make_tuple(
        Def("enabled", 0, &R::Enabled),
        Def("generator", 1, &R::Generator),
        Def("path", 2, &R::Path),
        Def("branch", 3, &R::Branch),
        Def("cname", 4, &R::CNAME),
        Def("links", 5, &R::Links));
  }
  static Error AfterDecode(const yaml::Node& mapping, PagesSettings& out);
};

/// The field table of PagesSettings: enabled, generator, path, branch,
/// cname, links (indexes 0 to 5); never Extra or the internal key order.
std::vector<SettingField<PagesSettings>> PagesSettingFields(const PagesSettings* p);

/// Reads a `pages` mapping by the common rules, then records the order in
/// which the keys of `links` were written.
Result<PagesSettings> DecodePagesSettings(const yaml::Node& node);

/// One kind of Pages link: its key under `pages.links`, its visible label
/// and the name of its icon (names ending in "-24" are 24-pixel glyphs of
/// the general icon set, the others brand logos).
struct PagesLinkType {
  std::string_view Key;
  std::string_view Label;
  std::string_view Icon;

  bool operator==(const PagesLinkType&) const = default;
};

/// The fixed table of the 25 link kinds, in display order.
const std::vector<PagesLinkType>& PagesLinkTypes();

/// The row of the link table for a key, or nullptr.
const PagesLinkType* FindPagesLinkType(std::string_view key);

/// The link kinds that `links` declares: first those written in the file,
/// in the order written, then the remaining declared ones in table order.
/// Keys of no known kind never appear. No record or no links: empty.
std::vector<PagesLinkType> OrderedLinks(const PagesSettings* pages);

}  // namespace vestak::model
