#include "internal/model/social.hpp"

#include <string>
#include <vector>

#include "internal/model/decode.hpp"

namespace vestak::model {

namespace {

// Built while the program starts, before any command runs.
const std::vector<std::string> kSocialSettingsKeys = yamlKeys<SocialSettings>();
const std::vector<std::string> kSocialOGSettingsKeys = yamlKeys<SocialOGSettings>();
const std::vector<std::string> kSocialReadmeSettingsKeys = yamlKeys<SocialReadmeSettings>();
const std::vector<std::string> kSocialStarHistorySettingsKeys = yamlKeys<SocialStarHistorySettings>();
const std::vector<std::string> kSocialLiveSettingsKeys = yamlKeys<SocialLiveSettings>();

}  // namespace

// A function-local fallback keeps the lists usable from other static
// initialisers, whose order against ours is unspecified.
#define VESTAK_KEY_LIST(Name, Record, Constant)                       \
  const std::vector<std::string>& Name() {                            \
    if (!Constant.empty()) return Constant;                           \
    static const std::vector<std::string> early = yamlKeys<Record>(); \
    return early;                                                     \
  }

VESTAK_KEY_LIST(SocialSettingsKeys, SocialSettings, kSocialSettingsKeys)
VESTAK_KEY_LIST(SocialOGSettingsKeys, SocialOGSettings, kSocialOGSettingsKeys)
VESTAK_KEY_LIST(SocialReadmeSettingsKeys, SocialReadmeSettings, kSocialReadmeSettingsKeys)
VESTAK_KEY_LIST(SocialStarHistorySettingsKeys, SocialStarHistorySettings, kSocialStarHistorySettingsKeys)
VESTAK_KEY_LIST(SocialLiveSettingsKeys, SocialLiveSettings, kSocialLiveSettingsKeys)

#undef VESTAK_KEY_LIST

Error RecordTraits<SocialReadmeSettings>::AfterDecode(const yaml::Node& mapping, SocialReadmeSettings& out) {
  const auto& c = mapping.Children();
  for (size_t i = 0; i + 1 < c.size(); i += 2) {
    if (yaml::KeyText(*c[i]) != "sponsors") continue;
    const yaml::Node& value = *c[i + 1];
    if (!value.IsScalarTagged(yaml::kBoolTag)) continue;
    auto flag = yaml::DecodeFlag(value);
    if (flag.ok()) out.Sponsors = *flag ? "true" : "false";
  }
  return Error();
}

Result<SocialReadmeSettings> DecodeSocialReadmeSettings(const yaml::Node& node) {
  return Decode<SocialReadmeSettings>(node, "social.readme");
}

}  // namespace vestak::model
