/*
 * Holds the settings records of one configuration section and, for each, a RecordTraits
 * specialization that ties YAML keys to member pointers. SocialSettings is the root: it nests the
 * og, readme and live records, and the readme record nests the star history one. Generic code can
 * walk a record through Fields() without knowing its type, so a member that has no Def entry is
 * not reachable that way. Only the readme record adds an AfterDecode step.
 */
#pragma once
// The `social` section: themed cards, the Open Graph image recipe, the
// README blocks and the live-asset branch.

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

// Each setting is an optional, so a key that was not given stays distinct from one given as false,
// as empty text or as an empty list.
struct SocialOGSettings {
  std::optional<std::string> Output;  // output
  std::optional<bool> IncludePreview;  // include_preview
  std::optional<std::string> Image;  // image
  std::optional<std::vector<std::string>> Terminal;  // terminal
  Extras Extra;  // catch-all

  // The defaulted comparison covers Extra too, so two records that agree on every named setting
  // still differ when their catch-all contents differ.
  bool operator==(const SocialOGSettings&) const = default;
};

struct SocialStarHistorySettings {
  std::optional<bool> Enabled;  // enabled
  // A given 0 is not the same as an unset value: an optional holding 0 and an empty one compare
  // unequal.
  std::optional<int64_t> MinStars;  // min_stars
  std::optional<int64_t> MinDays;  // min_days
  Extras Extra;  // catch-all

  bool operator==(const SocialStarHistorySettings&) const = default;
};

struct SocialReadmeSettings {
  std::optional<bool> Header;  // header
  std::optional<std::vector<std::string>> PreferredLinks;  // preferred_links
  std::optional<std::string> Community;  // community
  std::optional<std::vector<std::string>> Packages;  // packages
  std::optional<bool> Demo;  // demo
  std::optional<bool> Stats;  // stats
  std::optional<SocialStarHistorySettings> StarHistory;  // star_history
  // Kept as text although a YAML boolean is accepted as well, so code reading it has to handle
  // "true" and "false" beside other strings.
  std::optional<std::string> Sponsors;  // sponsors
  std::optional<bool> Contributors;  // contributors
  std::optional<bool> Footer;  // footer
  Extras Extra;  // catch-all

  bool operator==(const SocialReadmeSettings&) const = default;
};

struct SocialLiveSettings {
  std::optional<std::string> Branch;  // branch
  std::optional<std::string> Schedule;  // schedule
  Extras Extra;  // catch-all

  bool operator==(const SocialLiveSettings&) const = default;
};

struct SocialSettings {
  std::optional<bool> Enabled;  // enabled
  std::optional<std::string> Theme;  // theme
  std::optional<std::string> Accent;  // accent
  std::optional<std::string> Background;  // background
  std::optional<std::string> Platforms;  // platforms
  // An empty optional here means there is no nested record at all, which compares unequal to a
  // nested record whose own settings are all unset.
  std::optional<SocialOGSettings> OG;  // og
  std::optional<SocialReadmeSettings> Readme;  // readme
  std::optional<SocialLiveSettings> Live;  // live
  Extras Extra;  // catch-all

  bool operator==(const SocialSettings&) const = default;
};

// Field tables.

template <>
struct RecordTraits<SocialOGSettings> {
  static constexpr bool kCatchAll = true;
  static constexpr auto Fields() {
    using R = SocialOGSettings;
    // The numbers count up from 0 in the order of the tuple, which is also the order of the
    // struct's members. A new setting needs both a member and an entry here with the next number.
    return std::make_tuple(
        Def("output", 0, &R::Output),
        Def("include_preview", 1, &R::IncludePreview),
        Def("image", 2, &R::Image),
        Def("terminal", 3, &R::Terminal));
  }
};

// A full specialization has to be declared before anything makes the compiler instantiate
// RecordTraits for this type, which is why it sits in the header right by the record.
template <>
struct RecordTraits<SocialStarHistorySettings> {
  static constexpr bool kCatchAll = true;
  static constexpr auto Fields() {
    using R = SocialStarHistorySettings;
    return std::make_tuple(
        Def("enabled", 0, &R::Enabled),
        Def("min_stars", 1, &R::MinStars),
        Def("min_days", 2, &R::MinDays));
  }
};

template <>
struct RecordTraits<SocialReadmeSettings> {
  static constexpr bool kCatchAll = true;
  static constexpr auto Fields() {
    using R = SocialReadmeSettings;
    return std::make_tuple(
        Def("header", 0, &R::Header),
        Def("preferred_links", 1, &R::PreferredLinks),
        Def("community", 2, &R::Community),
        Def("packages", 3, &R::Packages),
        Def("demo", 4, &R::Demo),
        Def("stats", 5, &R::Stats),
        Def("star_history", 6, &R::StarHistory),
        Def("sponsors", 7, &R::Sponsors),
        Def("contributors", 8, &R::Contributors),
        Def("footer", 9, &R::Footer));
  }
  // Takes the record by reference and changes it in place, so it has to run once the ordinary
  // fields are filled; run earlier, its text for sponsors could be overwritten.
  static Error AfterDecode(const yaml::Node& mapping, SocialReadmeSettings& out);
};

template <>
struct RecordTraits<SocialLiveSettings> {
  static constexpr bool kCatchAll = true;
  static constexpr auto Fields() {
    using R = SocialLiveSettings;
    return std::make_tuple(
        Def("branch", 0, &R::Branch),
        Def("schedule", 1, &R::Schedule));
  }
};

template <>
struct RecordTraits<SocialSettings> {
  static constexpr bool kCatchAll = true;
  static constexpr auto Fields() {
    using R = SocialSettings;
    return std::make_tuple(
        Def("enabled", 0, &R::Enabled),
        Def("theme", 1, &R::Theme),
        Def("accent", 2, &R::Accent),
        Def("background", 3, &R::Background),
        Def("platforms", 4, &R::Platforms),
        Def("og", 5, &R::OG),
        Def("readme", 6, &R::Readme),
        Def("live", 7, &R::Live));
  }
};

// The sorted key lists, computed once.
const std::vector<std::string>& SocialSettingsKeys();
const std::vector<std::string>& SocialOGSettingsKeys();
const std::vector<std::string>& SocialReadmeSettingsKeys();
const std::vector<std::string>& SocialStarHistorySettingsKeys();
const std::vector<std::string>& SocialLiveSettingsKeys();

/// Reads a `social.readme` mapping by the common rules; a `sponsors` value
/// that resolves as a YAML boolean is stored as "true" or "false" (a quoted
/// one keeps its text as written).
Result<SocialReadmeSettings> DecodeSocialReadmeSettings(const yaml::Node& node);

}  // namespace vestak::model
