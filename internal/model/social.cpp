/*
 * Fills the social key lists at program start and settles a sponsors value that the YAML source
 * gives as a boolean. DecodeSocialReadmeSettings hands the node to the shared Decode template with
 * social.readme as its path, while the AfterDecode hook looks at the raw mapping again and writes
 * its correction into the record.
 */
#include "internal/model/social.hpp"

#include <string>
#include <vector>

#include "internal/model/decode.hpp"

namespace vestak::model {

// The key lists of the social records, each built once.
const std::vector<std::string>& SocialSettingsKeys() { return sortedYAMLKeys<SocialSettings>(); }
const std::vector<std::string>& SocialOGSettingsKeys() { return sortedYAMLKeys<SocialOGSettings>(); }
const std::vector<std::string>& SocialReadmeSettingsKeys() { return sortedYAMLKeys<SocialReadmeSettings>(); }
const std::vector<std::string>& SocialStarHistorySettingsKeys() { return sortedYAMLKeys<SocialStarHistorySettings>(); }
const std::vector<std::string>& SocialLiveSettingsKeys() { return sortedYAMLKeys<SocialLiveSettings>(); }

namespace {

// Built while the program starts, before any command runs.
[[maybe_unused]] const bool kSocialKeyListsBuilt = [] {
  using KeyList = const std::vector<std::string>& (*)();
  for (KeyList keys : {
      &SocialSettingsKeys, &SocialOGSettingsKeys, &SocialReadmeSettingsKeys, &SocialStarHistorySettingsKeys,
      &SocialLiveSettingsKeys}) {
    keys();
  }
  return true;
}();

}  // namespace

// Children alternate key and value, so the loop steps by two and stops before an unpaired last
// child. A sponsors value of true becomes the text "true"; one without the boolean tag, or one
// DecodeFlag rejects, leaves out.Sponsors as it came in.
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
