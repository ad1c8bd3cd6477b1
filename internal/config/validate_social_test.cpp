/*
 * Tests the `social` checks from YAML text to the exact error message. Small helpers build the
 * YAML, a table pairs each snippet with the message ValidateSocial should give, and an empty
 * message means that the snippet is accepted. Two further tests decode very large schedules and
 * compare the message directly. Since whole messages are compared, a change to the wording, to the
 * order of a list of valid values or to the order of the checks can break rows here.
 */
#include <string>

#include <gtest/gtest.h>

#include "internal/config/validate_fixture.hpp"
#include "internal/config/validate_social.hpp"

namespace vestak::config {
namespace {

using testing_fixture::CheckRow;
using testing_fixture::RunRows;

// The body must bring its own indentation, two spaces for a direct setting, and its own closing
// newline; otherwise the YAML has another structure than the one meant.
std::string social(const std::string& body) { return "social:\n" + body; }

// `n` counts copies of `s`, not bytes: a two-byte letter repeated 120 times gives 240 bytes. Zero
// copies give an empty string.
std::string repeat(std::string_view s, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

std::string terminal(size_t n) {
  std::string y = social("  og:\n    terminal:\n");
  for (size_t i = 0; i < n; ++i) y += "      - \"$ line " + std::to_string(i) + "\"\n";
  return y;
}

// The valid links in the order the error message lists them. They are written out here and not
// taken from the model, so adding, removing or moving a link type means editing this text as well.
// The adjacent literals join into one string, so the comma and space at the end of a piece must
// stay.
const char kLinkKeys[] =
    "website, x, bluesky, mastodon, discord, matrix, irc, telegram, slack, linkedin, youtube, twitch, podcast, "
    "instagram, pixelfed, tiktok, peertube, steam, itchio, patreon, github_sponsors, kofi, forum, email, feed";

// Each row gives a name, the YAML, the function to run and the expected message. Rows come in the
// order of the checks: the section's own settings, then og, readme and live. Most bad rows hold a
// single mistake, so the message can come only from the check being tested. Limits are tested as
// pairs, the largest value that passes and the next one up, as with 120 and 121 characters for
// `platforms`.
TEST(ValidateSocial, Table) {
  // One character that takes two bytes in UTF-8. The length rows repeat it, so a limit that
  // counted bytes would refuse the row with 80 characters, which is 160 bytes long.
  const std::string e = "\xc3\xa9";
  // Some rows depend on small details. In `star history unknown key`, `min_forks` stands level
  // with `star_history`, so it is a readme key and the message names `social.readme`; the nested
  // row indents it further and gets the star history message. An unquoted `FALSE` is a YAML
  // boolean and passes for sponsors, while the quoted `"True"` stays text and fails the
  // case-sensitive match. `"0\\t4 *  * 1-5"` reaches YAML as an escaped tab, so it fails as a
  // control character before any fields are counted.
  const CheckRow rows[] = {
      {"no social", "license: MIT\n", ValidateSocial, ""},
      {"valid declaration", social(R"(  enabled: true
  theme: light
  accent: "#1f6FeB"
  background: ""
  platforms: Linux, macOS and Windows
  og:
    output: pages/og.png
    include_preview: true
    image: assets/card.JPG
    terminal: ["$ vestak alter", "done"]
  readme:
    header: true
    preferred_links: [website, discord, email, feed]
    community: discussions
    packages: [apt, brew, nix]
    demo: false
    stats: true
    star_history:
      enabled: true
      min_stars: 0
      min_days: 7
    sponsors: true
    contributors: true
    footer: false
  live:
    branch: social-assets
    schedule: "0 4 * * *"
)"),
       ValidateSocial, ""},
      {"unknown key", social("  enabled: true\n  font: serif\n"), ValidateSocial,
       "unrecognised social setting \"font\" in config; valid settings: accent, background, enabled, live, og, "
       "platforms, readme, theme"},
      {"theme", social("  theme: Dark\n"), ValidateSocial,
       "invalid social.theme \"Dark\"; must be \"dark\" or \"light\""},
      {"accent without #", social("  accent: \"1f6feb\"\n"), ValidateSocial,
       "social.accent \"1f6feb\" must be a 6-digit hex colour with # prefix"},
      {"accent empty", social("  accent: \"\"\n"), ValidateSocial, ""},
      {"background short", social("  background: \"#fff\"\n"), ValidateSocial,
       "social.background \"#fff\" must be a 6-digit hex colour with # prefix"},
      {"platforms control", social("  platforms: \"a\\tb\"\n"), ValidateSocial,
       "social.platforms contains control characters"},
      {"platforms of 120 characters", social("  platforms: " + repeat(e, 120) + "\n"), ValidateSocial, ""},
      {"platforms of 121 characters", social("  platforms: " + repeat(e, 121) + "\n"), ValidateSocial,
       "social.platforms exceeds 120 characters"},
      // og
      {"og unknown key", social("  og:\n    title: x\n"), ValidateSocial,
       "unrecognised social.og setting \"title\" in config; valid settings: image, include_preview, output, "
       "terminal"},
      {"og output og.png", social("  og:\n    output: og.png\n"), ValidateSocial, ""},
      {"og output .png alone", social("  og:\n    output: .png\n"), ValidateSocial,
       "social.og.output must end with .png"},
      {"og output upper case", social("  og:\n    output: og.PNG\n"), ValidateSocial,
       "social.og.output must end with .png"},
      {"og output dir/.png", social("  og:\n    output: pages/.png\n"), ValidateSocial,
       "social.og.output must end with .png"},
      {"og output empty", social("  og:\n    output: \"\"\n"), ValidateSocial,
       "social.og.output must be a safe project-relative path"},
      {"og output traversal", social("  og:\n    output: ../og.png\n"), ValidateSocial,
       "social.og.output must not contain empty, dot, or traversal components"},
      {"og output control", social("  og:\n    output: \"o\\tg.png\"\n"), ValidateSocial,
       "social.og.output must not contain control characters"},
      {"og image empty", social("  og:\n    image: \"\"\n"), ValidateSocial, ""},
      {"og image .webp alone", social("  og:\n    image: .webp\n"), ValidateSocial,
       "social.og.image must use one of .png, .webp, .jpg, .jpeg, .avif"},
      {"og image .WEBP alone", social("  og:\n    image: a/.WEBP\n"), ValidateSocial,
       "social.og.image must use one of .png, .webp, .jpg, .jpeg, .avif"},
      {"og image gif", social("  og:\n    image: card.gif\n"), ValidateSocial,
       "social.og.image must use one of .png, .webp, .jpg, .jpeg, .avif"},
      {"og image no extension", social("  og:\n    image: card\n"), ValidateSocial,
       "social.og.image must use one of .png, .webp, .jpg, .jpeg, .avif"},
      {"og image dot in directory", social("  og:\n    image: v1.png/card\n"), ValidateSocial,
       "social.og.image must use one of .png, .webp, .jpg, .jpeg, .avif"},
      {"og image absolute", social("  og:\n    image: /card.png\n"), ValidateSocial,
       "social.og.image must be a safe project-relative path"},
      {"og terminal 8 lines", terminal(8), ValidateSocial, ""},
      {"og terminal 9 lines", terminal(9), ValidateSocial, "social.og.terminal: 9 lines exceed the maximum of 8"},
      {"og terminal control", social("  og:\n    terminal: [ok, \"\\e[1m\"]\n"), ValidateSocial,
       "social.og.terminal[1]: line contains control characters"},
      {"og terminal line of 80", social("  og:\n    terminal: [\"" + repeat(e, 80) + "\"]\n"), ValidateSocial, ""},
      {"og terminal line of 81", social("  og:\n    terminal: [ok, \"" + repeat(e, 81) + "\"]\n"),
       ValidateSocial, "social.og.terminal[1]: line exceeds 80 characters"},
      // readme
      {"readme unknown key", social("  readme:\n    badges: true\n"), ValidateSocial,
       "unrecognised social.readme setting \"badges\" in config; valid settings: community, contributors, demo, "
       "footer, header, packages, preferred_links, sponsors, star_history, stats"},
      {"preferred links 5", social("  readme:\n    preferred_links: [website, x, bluesky, discord, feed]\n"),
       ValidateSocial, "social.readme.preferred_links: 5 entries exceed the maximum of 4"},
      {"preferred link unknown", social("  readme:\n    preferred_links: [website, github]\n"), ValidateSocial,
       std::string("social.readme.preferred_links[1]: unrecognised link \"github\"; valid links: ") + kLinkKeys},
      {"preferred link repeated", social("  readme:\n    preferred_links: [x, website, x]\n"), ValidateSocial,
       "social.readme.preferred_links[2]: duplicate link \"x\""},
      {"community", social("  readme:\n    community: reddit\n"), ValidateSocial,
       "invalid social.readme.community \"reddit\"; must be \"auto\", \"none\", \"discord\", \"telegram\", "
       "\"matrix\", \"slack\", \"irc\", \"forum\", or \"discussions\""},
      {"packages", social("  readme:\n    packages: [apt, snap]\n"), ValidateSocial,
       "social.readme.packages[1]: unrecognised package \"snap\"; valid packages: apt, rpm, pkg, apk, flatpak, "
       "brew, scoop, nix"},
      {"packages repeated", social("  readme:\n    packages: [nix, nix]\n"), ValidateSocial,
       "social.readme.packages[1]: duplicate package \"nix\""},
      {"sponsors boolean", social("  readme:\n    sponsors: FALSE\n"), ValidateSocial, ""},
      {"sponsors quoted false", social("  readme:\n    sponsors: \"false\"\n"), ValidateSocial, ""},
      {"sponsors yes", social("  readme:\n    sponsors: \"yes\"\n"), ValidateSocial,
       "invalid social.readme.sponsors \"yes\"; must be \"auto\", \"true\", or \"false\""},
      {"sponsors quoted True", social("  readme:\n    sponsors: \"True\"\n"), ValidateSocial,
       "invalid social.readme.sponsors \"True\"; must be \"auto\", \"true\", or \"false\""},
      {"star history unknown key", social("  readme:\n    star_history:\n    min_forks: 1\n"), ValidateSocial,
       "unrecognised social.readme setting \"min_forks\" in config; valid settings: community, contributors, demo, "
       "footer, header, packages, preferred_links, sponsors, star_history, stats"},
      {"star history nested unknown key", social("  readme:\n    star_history:\n      min_forks: 1\n"),
       ValidateSocial,
       "unrecognised social.readme.star_history setting \"min_forks\" in config; valid settings: enabled, "
       "min_days, min_stars"},
      {"min stars 0", social("  readme:\n    star_history:\n      min_stars: 0\n"), ValidateSocial, ""},
      {"min stars -1", social("  readme:\n    star_history:\n      min_stars: -1\n"), ValidateSocial,
       "social.readme.star_history.min_stars must be at least 0, got -1"},
      {"min days -3", social("  readme:\n    star_history:\n      min_days: -3\n"), ValidateSocial,
       "social.readme.star_history.min_days must be at least 0, got -3"},
      // live
      {"live unknown key", social("  live:\n    cron: x\n"), ValidateSocial,
       "unrecognised social.live setting \"cron\" in config; valid settings: branch, schedule"},
      {"live branch", social("  live:\n    branch: a..b\n"), ValidateSocial,
       "social.live.branch must be a valid branch name"},
      {"live branch x.lock", social("  live:\n    branch: assets/x.lock\n"), ValidateSocial,
       "social.live.branch must be a valid branch name"},
      {"schedule MON", social("  live:\n    schedule: \"30 4 * * MON\"\n"), ValidateSocial, ""},
      {"schedule with tabs", social("  live:\n    schedule: \"0\\t4 *  * 1-5\"\n"), ValidateSocial,
       "social.live.schedule must be a valid 5-field cron expression"},
      {"schedule expression", social("  live:\n    schedule: \"${{ inputs.cron }}\"\n"), ValidateSocial,
       "social.live.schedule must be a valid 5-field cron expression"},
      {"schedule one word", social("  live:\n    schedule: daily\n"), ValidateSocial,
       "social.live.schedule must contain 5 whitespace-separated fields, got 1"},
      {"schedule six fields", social("  live:\n    schedule: \"0 0 4 * * *\"\n"), ValidateSocial,
       "social.live.schedule must contain 5 whitespace-separated fields, got 6"},
      {"schedule empty", social("  live:\n    schedule: \"\"\n"), ValidateSocial,
       "social.live.schedule must contain 5 whitespace-separated fields, got 0"},
      {"schedule question mark", social("  live:\n    schedule: \"0 4 ? * *\"\n"), ValidateSocial,
       "social.live.schedule contains invalid cron field \"?\""},
      {"schedule hash", social("  live:\n    schedule: \"0 4 * * 1#2\"\n"), ValidateSocial,
       "social.live.schedule contains invalid cron field \"1#2\""},
  };
  // Runs every row through the shared fixture, which is also where the row type comes from.
  RunRows(rows);
}

// A long field must be refused with the normal message, however long it is. The message is
// expected to quote the field in full, so shortening long values in the error text would break
// this test.
TEST(ValidateSocial, VeryLongCronFieldIsRefusedWithItsMessage) {
  // 200000 digits followed by a question mark, which the table shows is refused as a field of its
  // own. With the bad character last, a matcher that reads from the left meets it only after all
  // the digits, so one that recursed for each character would go very deep.
  std::string field = repeat("1", 200000) + "?";
  // The long field is the fifth, after `0 4 * *`, so the count of 5 is right and the check goes on
  // to the single fields.
  Config cfg = testing_fixture::Decode(social("  live:\n    schedule: \"0 4 * * " + field + "\"\n"));
  EXPECT_EQ(ValidateSocial(cfg).Message(), "social.live.schedule contains invalid cron field \"" + field + "\"");
}

// The count in the message must be the real total, not a number capped just above 5. The wrong
// count ends the check, so no single field is looked at.
TEST(ValidateSocial, ManyCronFieldsAreCounted) {
  std::string schedule;
  // Each round adds a star and a space, so the text ends with a space. That last space must not
  // add an empty field: the expected count is 100000, not 100001.
  for (int i = 0; i < 100000; ++i) schedule += "* ";
  // The quotes matter, because a plain YAML value cannot start with `*`, which marks an alias
  // there.
  Config cfg = testing_fixture::Decode(social("  live:\n    schedule: \"" + schedule + "\"\n"));
  EXPECT_EQ(ValidateSocial(cfg).Message(), "social.live.schedule must contain 5 whitespace-separated fields, got 100000");
}

}  // namespace
}  // namespace vestak::config
