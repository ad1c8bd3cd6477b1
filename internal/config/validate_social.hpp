#pragma once
// Semantic checks of the `social` section and its sub-sections.

#include <optional>
#include <string>
#include <string_view>

#include "internal/platform/error.hpp"

namespace vestak::model {
struct SocialOGSettings;
struct SocialReadmeSettings;
struct SocialStarHistorySettings;
struct SocialLiveSettings;
}  // namespace vestak::model

namespace vestak::config {

struct Config;

/// `social`: known keys, theme, colours, platforms, then the Open Graph,
/// README and live sub-sections.
Error ValidateSocial(const Config& cfg);

/// A declared, non-empty colour must be "#" and six hexadecimal digits.
Error validateSocialHex(std::string_view field, const std::optional<std::string>& value);

/// Each passes when its sub-record is absent.
Error validateSocialOG(const std::optional<model::SocialOGSettings>& og);
Error validateSocialReadme(const std::optional<model::SocialReadmeSettings>& readme);
Error validateSocialStarHistory(const std::optional<model::SocialStarHistorySettings>& starHistory);
Error validateSocialLive(const std::optional<model::SocialLiveSettings>& live);

}  // namespace vestak::config
