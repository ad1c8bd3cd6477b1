/*
 * Decodes the Pages record, remembers the written order of its links, and turns both into a
 * display list. The common decoder fills Links, a sorted map that loses the file's order, so
 * AfterDecode walks the raw mapping again to fill linksOrder. OrderedLinks then joins Links,
 * linksOrder and the fixed table of kinds.
 */
#include "internal/model/pages.hpp"

#include <set>
#include <string>
#include <vector>

#include "internal/model/decode.hpp"

namespace vestak::model {

std::vector<SettingField<PagesSettings>> PagesSettingFields(const PagesSettings* p) {
  return settingFields<PagesSettings>(p);
}

// DecodeInto calls this once all fields have decoded. Children alternate key and value, hence the
// steps of two: in {bluesky: b, x: x} the keys sit at 0 and 2.
Error RecordTraits<PagesSettings>::AfterDecode(const yaml::Node& mapping, PagesSettings& out) {
  out.linksOrder.clear();
  const auto& c = mapping.Children();
  for (size_t i = 0; i + 1 < c.size(); i += 2) {
    if (yaml::KeyText(*c[i]) != "links") continue;
    const yaml::Node& links = *c[i + 1];
    if (!links.IsMapping()) continue;  // null, an alias or no mapping: no order
    const auto& lc = links.Children();
    for (size_t j = 0; j + 1 < lc.size(); j += 2) out.linksOrder.push_back(yaml::KeyText(*lc[j]));
  }
  return Error();
}

Result<PagesSettings> DecodePagesSettings(const yaml::Node& node) { return Decode<PagesSettings>(node, "pages"); }

const std::vector<PagesLinkType>& PagesLinkTypes() {
  static const std::vector<PagesLinkType> table{
      {"website", "Website", "globe-24"},
      {"x", "X", "x"},
      {"bluesky", "Bluesky", "bluesky"},
      {"mastodon", "Mastodon", "mastodon"},
      {"discord", "Discord", "discord"},
      {"matrix", "Matrix", "matrix"},
      {"irc", "IRC", "terminal-24"},
      {"telegram", "Telegram", "telegram"},
      {"slack", "Slack", "organization-24"},
      {"linkedin", "LinkedIn", "briefcase-24"},
      {"youtube", "YouTube", "youtube"},
      {"twitch", "Twitch", "twitch"},
      {"podcast", "Podcast", "broadcast-24"},
      {"instagram", "Instagram", "instagram"},
      {"pixelfed", "Pixelfed", "pixelfed"},
      {"tiktok", "TikTok", "tiktok"},
      {"peertube", "PeerTube", "peertube"},
      {"steam", "Steam", "steam"},
      {"itchio", "itch.io", "itchdotio"},
      {"patreon", "Patreon", "patreon"},
      {"github_sponsors", "GitHub Sponsors", "githubsponsors"},
      {"kofi", "Ko-fi", "kofi"},
      {"forum", "Forum", "comment-discussion-24"},
      {"email", "Email", "mail-24"},
      {"feed", "RSS or Atom feed", "rss-24"},
  };
  return table;
}

// The match is exact, letter case included. The pointer leads into the static table and stays
// valid until the program ends.
const PagesLinkType* FindPagesLinkType(std::string_view key) {
  for (const PagesLinkType& t : PagesLinkTypes()) {
    if (t.Key == key) return &t;
  }
  return nullptr;
}

std::vector<PagesLinkType> OrderedLinks(const PagesSettings* pages) {
  std::vector<PagesLinkType> out;
  if (!pages || !pages->Links) return out;
  const auto& links = *pages->Links;
  // Holds views of the table's own keys, which outlive this call.
  std::set<std::string_view> listed;
  for (const std::string& key : pages->linksOrder) {
    const PagesLinkType* row = FindPagesLinkType(key);
    // Links decides what is declared and linksOrder only the sequence, so a key since erased from
    // Links is passed over.
    if (!row || !links.count(key) || listed.count(row->Key)) continue;
    out.push_back(*row);
    listed.insert(row->Key);
  }
  for (const PagesLinkType& row : PagesLinkTypes()) {
    // The map compares by std::string, so the view has to be converted for the lookup.
    if (listed.count(row.Key) || !links.count(std::string(row.Key))) continue;
    out.push_back(row);
    listed.insert(row.Key);
  }
  return out;
}

}  // namespace vestak::model
