/*
 * Checks the decoded `social` section and returns the first problem found as an Error whose text
 * names the setting by its dotted path. ValidateSocial is the entry point: it checks the section's
 * own values, then hands the nested records to the og, readme and live checks, and the readme
 * check passes its star history on in turn. An Error that tests true means failure and is returned
 * at once, so the order of the checks decides which message a user with several mistakes sees. An
 * absent record passes, and the config is only read.
 */
#include "internal/config/validate_social.hpp"

#include <algorithm>
#include <vector>

#include "internal/config/config.hpp"
#include "internal/config/validate_messages.hpp"
#include "internal/config/validate_pages.hpp"
#include "internal/platform/quote.hpp"
#include "internal/platform/text.hpp"
#include "internal/platform/utf8.hpp"

namespace vestak::config {

using platform::Quote;

namespace {

// Matching is case-sensitive: `Dark` is refused. The order of the entries is also the order in
// which the error message lists them.
const std::vector<std::string> kThemes{"dark", "light"};
const std::vector<std::string> kCommunities{"auto",  "none", "discord", "telegram",   "matrix",
                                            "slack", "irc",  "forum",   "discussions"};
const std::vector<std::string> kSponsors{"auto", "true", "false"};
const std::vector<std::string> kPackages{"apt", "rpm", "pkg", "apk", "flatpak", "brew", "scoop", "nix"};
const std::vector<std::string> kImageExtensions{".png", ".webp", ".jpg", ".jpeg", ".avif"};

// Upper limits are inclusive, and the two text lengths count characters, not bytes.
constexpr size_t kMaxPlatforms = 120;
constexpr size_t kMaxTerminalLines = 8;
constexpr size_t kMaxTerminalLine = 80;
constexpr size_t kMaxPreferredLinks = 4;

// The list is built on the first call and kept for the life of the program, so the returned
// reference stays valid. It is derived from the page link types, so a kind added there is accepted
// here too.
const std::vector<std::string>& linkKeys() {
  static const std::vector<std::string> keys = [] {
    std::vector<std::string> out;
    for (const auto& kind : model::PagesLinkTypes()) out.emplace_back(kind.Key);
    return out;
  }();
  return keys;
}

// ^#[0-9a-fA-F]{6}$
bool isSocialColour(std::string_view v) { return v.size() == 7 && v[0] == '#' && isHexColour6(v.substr(1)); }

// Returns a view into `path`, so the caller's string must outlive it. `pages/.png` gives `.png`, a
// path without a slash comes back whole, and one ending in a slash gives an empty view.
std::string_view lastComponent(std::string_view path) {
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

Error validateSocialHex(std::string_view field, const std::optional<std::string>& value) {
  // The tests run left to right, so the value is read only once it is known to exist. An empty
  // string counts as not set, while `#fff` fails because it has 4 characters and not 7.
  if (!value || value->empty() || isSocialColour(*value)) return Error();
  return Error::New(std::string(field) + " " + Quote(*value) + " must be a 6-digit hex colour with # prefix");
}

Error validateSocialOG(const std::optional<model::SocialOGSettings>& og) {
  if (!og) return Error();
  if (Error err = unrecognisedSettings("social.og", og->Extra, model::SocialOGSettingsKeys())) return err;
  if (og->Output) {
    const std::string& out = *og->Output;
    // An empty output is declared but not a usable path, so it fails here, before the extension is
    // looked at.
    if (Error err = validateSafeRelativePath("social.og.output", out)) return err;
    // The suffix test is case-sensitive, so `og.PNG` fails. The second test refuses a name that is
    // nothing but the extension, as in `pages/.png`.
    if (!out.ends_with(".png") || lastComponent(out) == ".png") {
      return Error::New("social.og.output must end with .png");
    }
  }
  // Unlike the output, an empty image passes as if it were not set.
  if (og->Image && !og->Image->empty()) {
    const std::string& image = *og->Image;
    if (Error err = validateSafeRelativePath("social.og.image", image)) return err;
    // Lower-casing makes the extension test ignore case, so `card.JPG` passes. Taking the last
    // component first keeps a dot in a directory from counting: `v1.png/card` has no extension.
    std::string last = platform::ToLowerSimple(lastComponent(image));
    size_t dot = last.rfind('.');
    std::string ext = dot == std::string::npos ? std::string() : last.substr(dot);
    bool known = std::find(kImageExtensions.begin(), kImageExtensions.end(), ext) != kImageExtensions.end();
    // With `a/.WEBP` both `last` and `ext` are `.webp`, a known extension with no name before it,
    // so it is refused. Without a dot `ext` is empty and not in the list.
    if (!known || last == ext) {
      return Error::New("social.og.image must use one of " + joinTexts(kImageExtensions, ", "));
    }
  }
  if (og->Terminal) {
    const auto& lines = *og->Terminal;
    if (lines.size() > kMaxTerminalLines) {
      return Error::New("social.og.terminal: " + std::to_string(lines.size()) + " lines exceed the maximum of " +
                        std::to_string(kMaxTerminalLines));
    }
    for (size_t i = 0; i < lines.size(); ++i) {
      // The label carries the zero-based index, so the second line is reported as
      // `social.og.terminal[1]`.
      const std::string at = indexedLabel("social.og.terminal", i) + ": ";
      if (containsControl(lines[i])) return Error::New(at + "line contains control characters");
      if (platform::RuneCount(lines[i]) > kMaxTerminalLine) {
        return Error::New(at + "line exceeds " + std::to_string(kMaxTerminalLine) + " characters");
      }
    }
  }
  return Error();
}

Error validateSocialStarHistory(const std::optional<model::SocialStarHistorySettings>& sh) {
  if (!sh) return Error();
  if (Error err = unrecognisedSettings("social.readme.star_history", sh->Extra,
                                       model::SocialStarHistorySettingsKeys())) {
    return err;
  }
  // Zero is allowed; only a declared negative number fails.
  if (sh->MinStars && *sh->MinStars < 0) {
    return Error::New("social.readme.star_history.min_stars must be at least 0, got " +
                      std::to_string(*sh->MinStars));
  }
  if (sh->MinDays && *sh->MinDays < 0) {
    return Error::New("social.readme.star_history.min_days must be at least 0, got " +
                      std::to_string(*sh->MinDays));
  }
  return Error();
}

Error validateSocialReadme(const std::optional<model::SocialReadmeSettings>& readme) {
  if (!readme) return Error();
  const auto& r = *readme;
  if (Error err = unrecognisedSettings("social.readme", r.Extra, model::SocialReadmeSettingsKeys())) return err;
  if (r.PreferredLinks) {
    const auto& links = *r.PreferredLinks;
    // The count is checked before the entries, so five links with an unknown one among them report
    // the count.
    if (links.size() > kMaxPreferredLinks) {
      return Error::New("social.readme.preferred_links: " + std::to_string(links.size()) +
                        " entries exceed the maximum of " + std::to_string(kMaxPreferredLinks));
    }
    // Fails on an unknown link and on a repeated one, naming the index of the entry: in `x,
    // website, x` that is 2.
    if (Error err = validateMembers("social.readme.preferred_links", "link", links, linkKeys())) return err;
  }
  if (Error err = validateEnum("social.readme.community", r.Community, kCommunities)) return err;
  if (r.Packages) {
    if (Error err = validateMembers("social.readme.packages", "package", *r.Packages, kPackages)) return err;
  }
  if (Error err = validateSocialStarHistory(r.StarHistory)) return err;
  return validateEnum("social.readme.sponsors", r.Sponsors, kSponsors);
}

Error validateSocialLive(const std::optional<model::SocialLiveSettings>& live) {
  if (!live) return Error();
  if (Error err = unrecognisedSettings("social.live", live->Extra, model::SocialLiveSettingsKeys())) return err;
  if (live->Branch && !isValidGitBranch(*live->Branch)) {
    return Error::New("social.live.branch must be a valid branch name");
  }
  if (live->Schedule) {
    const std::string& schedule = *live->Schedule;
    // Runs before the split, because a tab would otherwise pass as whitespace between fields and a
    // `${{` expression would be reported as a wrong field count.
    if (containsControl(schedule) || schedule.find("${{") != std::string::npos) {
      return Error::New("social.live.schedule must be a valid 5-field cron expression");
    }
    // The fields are views into `schedule`, which belongs to `live` and outlives them. Repeated
    // spaces yield no empty fields, and an empty schedule gives 0 fields.
    std::vector<std::string_view> fields = platform::SplitUnicodeFields(schedule);
    if (fields.size() != 5) {
      return Error::New("social.live.schedule must contain 5 whitespace-separated fields, got " +
                        std::to_string(fields.size()));
    }
    // Each field is checked by the same rule whatever its position, and the first bad one is
    // quoted in the message.
    for (std::string_view field : fields) {
      if (!isCronField(field)) {
        return Error::New("social.live.schedule contains invalid cron field " + Quote(field));
      }
    }
  }
  return Error();
}

Error ValidateSocial(const Config& cfg) {
  if (!cfg.Social) return Error();
  const auto& s = *cfg.Social;
  if (Error err = unrecognisedSettings("social", s.Extra, model::SocialSettingsKeys())) return err;
  if (Error err = validateEnum("social.theme", s.Theme, kThemes)) return err;
  if (Error err = validateSocialHex("social.accent", s.Accent)) return err;
  if (Error err = validateSocialHex("social.background", s.Background)) return err;
  if (s.Platforms) {
    if (containsControl(*s.Platforms)) return Error::New("social.platforms contains control characters");
    // Counts characters, so 120 two-byte letters pass although they take 240 bytes.
    if (platform::RuneCount(*s.Platforms) > kMaxPlatforms) {
      return Error::New("social.platforms exceeds " + std::to_string(kMaxPlatforms) + " characters");
    }
  }
  if (Error err = validateSocialOG(s.OG)) return err;
  if (Error err = validateSocialReadme(s.Readme)) return err;
  return validateSocialLive(s.Live);
}

}  // namespace vestak::config
